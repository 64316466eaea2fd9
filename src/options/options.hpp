// The game options the launcher offers, and how they map to the game's options file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "options/lua_file.hpp"
#include "platform/system.hpp"

namespace ql {

struct GameOptions {
  std::int64_t Width = 1280;
  std::int64_t Height = 720;
  bool Fullscreen = false;
  std::int64_t TextureMode = 2;
  bool Trilinear = false;
  std::int64_t BgmVolume = 100;
  std::int64_t EffectVolume = 64;
  bool Bgm = true;
  bool Sound = true;
  bool Fog = true;
  bool Lightmap = true;
  bool Effects = true;
  bool MinEffects = false;
  bool Aura = true;
  bool ExtendedZoom = true;
  std::int64_t ViewDistance = 500;
  bool LockMouse = false;

  static constexpr auto jsonFields() {
    using G = GameOptions;
    return std::tuple{
        json::field("width", &G::Width),           json::field("height", &G::Height),
        json::field("fullscreen", &G::Fullscreen), json::field("textureMode", &G::TextureMode),
        json::field("trilinear", &G::Trilinear),   json::field("bgmVolume", &G::BgmVolume),
        json::field("effectVolume", &G::EffectVolume), json::field("bgm", &G::Bgm),
        json::field("sound", &G::Sound),           json::field("fog", &G::Fog),
        json::field("lightmap", &G::Lightmap),     json::field("effects", &G::Effects),
        json::field("minEffects", &G::MinEffects), json::field("aura", &G::Aura),
        json::field("extendedZoom", &G::ExtendedZoom),
        json::field("viewDistance", &G::ViewDistance), json::field("lockMouse", &G::LockMouse)};
  }
};

struct Resolution {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  friend bool operator==(const Resolution&, const Resolution&) = default;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("width", &Resolution::Width),
                      json::field("height", &Resolution::Height)};
  }
};

struct OptionsState {
  GameOptions Options;
  std::vector<Resolution> Resolutions;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("options", &OptionsState::Options),
                      json::field("resolutions", &OptionsState::Resolutions)};
  }
};

// A GameOptions object as the page or the command-line tool sends it, read with the JSON
// rules: a member that is absent or null keeps its empty value (0, false), not the default.
Result<GameOptions> decodeGameOptions(const json::Value& value);

// The options file's number rule: the whole text is a decimal number (optional sign, digits
// with an optional fraction and exponent), converted to a double and truncated toward zero.
// Hexadecimal, infinity, not-a-number and values beyond the 64-bit range are not numbers.
std::optional<std::int64_t> optionNumber(std::string_view text);

// The record that the file's tables describe, with the defaults wherever they say nothing.
GameOptions optionsFromTables(const luafile::Tables& tables);

// The settings and switches that saving `options` writes, with the values clamped.
struct OptionLines {
  luafile::Values settings;
  luafile::Values switches;
};
OptionLines optionLines(const GameOptions& options);

// The screen modes offered for `current` on `screen` (0 x 0: unknown), sorted.
std::vector<Resolution> screenModes(const GameOptions& current, platform::ScreenSize screen);

// The size written before the game's first start on `screen` (0 x 0: unknown).
Resolution firstRunSize(platform::ScreenSize screen);

}  // namespace ql
