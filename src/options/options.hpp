// The game options the launcher offers, and how they map to the game's options file.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.hpp"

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

}  // namespace ql
