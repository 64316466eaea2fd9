// The options record and its mapping onto the options file's keys.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "options/options.hpp"

namespace ql {
namespace {

// Candidate window sizes; screenModes keeps those that fit the screen.
constexpr std::array<Resolution, 17> kStandardModes{{
    {1024, 768},
    {1152, 864},
    {1280, 720},
    {1280, 800},
    {1280, 960},
    {1280, 1024},
    {1366, 768},
    {1440, 900},
    {1600, 900},
    {1600, 1200},
    {1680, 1050},
    {1920, 1080},
    {1920, 1200},
    {2560, 1080},
    {2560, 1440},
    {3440, 1440},
    {3840, 2160},
}};

// First-run candidates, largest first, so the first that fits is the biggest.
constexpr std::array<Resolution, 4> kFirstRunSizes{{
    {1920, 1080},
    {1600, 900},
    {1366, 768},
    {1280, 720},
}};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Fixed-point with six decimals, independent of the process locale (the window toolkit may
// switch it to one with a decimal comma).
std::string fixed6(double value) {
  char buffer[64];
  // to_chars ignores the locale; with values clamped to 150..1500, 500 gives "500.000000", well
  // inside the buffer.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::string flagText(bool on) {
  return on ? "1" : "0";
}

}  // namespace

Result<GameOptions> decodeGameOptions(const json::Value& value) {
  // Starts from all zeros and false in the member order of GameOptions, so absent JSON members
  // read as empty values instead of the defaults.
  GameOptions options{0,     0,     false, 0,     false, 0,     0, false, false,
                      false, false, false, false, false, false, 0, false};
  // The reader's error is passed on unchanged.
  if (auto read = json::read(value, options, "value"); !read) return std::unexpected(read.error());
  return options;
}

std::optional<std::int64_t> optionNumber(std::string_view text) {
  // "+5" becomes "5"; "+-5" is rejected.
  if (text.starts_with('+')) {  // the double reader below takes only '-'
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  const std::size_t n = text.size();
  std::size_t i = 0;
  if (i < n && text[i] == '-') ++i;
  const std::size_t intBegin = i;
  while (i < n && isDigit(text[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracBegin = i, fracEnd = i;
  if (i < n && text[i] == '.') {
    fracBegin = ++i;
    while (i < n && isDigit(text[i])) ++i;
    fracEnd = i;
  }
  // At least one digit is needed before or after the point: "." and "-" fail, "5." and ".5" pass.
  if (intBegin == intEnd && fracBegin == fracEnd) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == n || !isDigit(text[i])) return std::nullopt;
    for (; i < n && isDigit(text[i]); ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  // Any byte left over, whitespace included, makes the text no number.
  if (i != n) return std::nullopt;

  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: a tiny value truncates to 0, a huge one is no number.
    // The decimal order of magnitude tells them apart: value = 0.d... x 10^order.
    std::int64_t order = exponent;
    auto firstInt = std::find_if(text.begin() + intBegin, text.begin() + intEnd,
                                 [](char c) { return c != '0'; });
    if (firstInt != text.begin() + intEnd) {
      order += (text.begin() + intEnd) - firstInt;
    } else {
      auto firstFrac = std::find_if(text.begin() + fracBegin, text.begin() + fracEnd,
                                    [](char c) { return c != '0'; });
      order -= firstFrac - (text.begin() + fracBegin);
    }
    if (order <= 0) return 0;
    return std::nullopt;
  }
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Truncation goes toward zero: "-2.7" gives -2 and "1e3" gives 1000.
  const double truncated = std::trunc(value);
  // -2^63 is allowed and 2^63 itself is not, so the cast cannot overflow.
  if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
    return std::nullopt;
  return static_cast<std::int64_t>(truncated);
}

GameOptions optionsFromTables(const luafile::Tables& tables) {
  GameOptions options;
  // A missing key or a value that is no number gives nullopt.
  auto number = [&](const std::string& key) -> std::optional<std::int64_t> {
    auto it = tables.settings.find(key);
    return it == tables.settings.end() ? std::nullopt : optionNumber(it->second);
  };
  // These numbers keep their defaults when absent or unreadable, and are not range-checked here.
  for (auto [key, member] : {std::pair{"WIDTH", &GameOptions::Width},
                             {"HEIGHT", &GameOptions::Height},
                             {"TEXTUREMODE", &GameOptions::TextureMode},
                             {"Bgm_Volume", &GameOptions::BgmVolume},
                             {"Effect_Volume", &GameOptions::EffectVolume},
                             {"Outdoor_ViewDistance", &GameOptions::ViewDistance}})
    if (auto value = number(key)) options.*member = *value;
  for (auto [key, member] : {std::pair{"ISFULLSCREENMODE", &GameOptions::Fullscreen},
                             {"Trilinear", &GameOptions::Trilinear},
                             {"LockMouse", &GameOptions::LockMouse}}) {
    // Unlike the numbers, an absent or unreadable flag becomes false, not its default; "0.5"
    // truncates to 0 and is false.
    auto value = number(key);
    options.*member = value && *value != 0;
  }
  // Switches keep their defaults unless the file holds them; readTables has already turned digits
  // into on or off.
  for (auto [key, member] : {std::pair{"/bgm", &GameOptions::Bgm},
                             {"/sound", &GameOptions::Sound},
                             {"/fog", &GameOptions::Fog},
                             {"/lightmap", &GameOptions::Lightmap},
                             {"/effect", &GameOptions::Effects},
                             {"/mineffect", &GameOptions::MinEffects},
                             {"/aura", &GameOptions::Aura},
                             {"/zoom", &GameOptions::ExtendedZoom}})
    if (auto it = tables.switches.find(key); it != tables.switches.end())
      options.*member = it->second;
  return options;
}

OptionLines optionLines(const GameOptions& o) {
  // Out-of-range values are clamped here, not rejected: texture 0..2, distance 150..1500, volumes
  // below 0..127.
  const std::int64_t texture = std::clamp<std::int64_t>(o.TextureMode, 0, 2);
  const std::int64_t distance = std::clamp<std::int64_t>(o.ViewDistance, 150, 1500);
  OptionLines lines;
  // Width and height are written unclamped; saveOptions checks their range before calling this.
  lines.settings = {
      {"BITPERPIXEL", "32"},
      {"WIDTH", std::to_string(o.Width)},
      {"OLD_WIDTH", std::to_string(o.Width)},
      {"HEIGHT", std::to_string(o.Height)},
      {"OLD_HEIGHT", std::to_string(o.Height)},
      {"ISFULLSCREENMODE", flagText(o.Fullscreen)},
      {"Trilinear", flagText(o.Trilinear)},
      {"LockMouse", flagText(o.LockMouse)},
      {"TEXTUREMODE", std::to_string(texture)},
      {"SPRITEMODE", std::to_string(texture)},
      {"Bgm_Volume", std::to_string(std::clamp<std::int64_t>(o.BgmVolume, 0, 127))},
      {"Effect_Volume", std::to_string(std::clamp<std::int64_t>(o.EffectVolume, 0, 127))},
      {"Outdoor_ViewDistance", fixed6(static_cast<double>(distance))},
      {"Indoor_ViewDistance", fixed6(0.75 * static_cast<double>(distance))},
  };
  // Switches write "1" or "0", which readTables reads back as on and off.
  lines.switches = {
      {"/bgm", flagText(o.Bgm)},        {"/sound", flagText(o.Sound)},
      {"/fog", flagText(o.Fog)},        {"/lightmap", flagText(o.Lightmap)},
      {"/effect", flagText(o.Effects)}, {"/mineffect", flagText(o.MinEffects)},
      {"/aura", flagText(o.Aura)},      {"/zoom", flagText(o.ExtendedZoom)},
  };
  return lines;
}

std::vector<Resolution> screenModes(const GameOptions& current, platform::ScreenSize screen) {
  std::vector<Resolution> modes;
  // Keeps only the first copy of a size, so the screen size or current size that is also standard
  // appears once.
  auto add = [&](Resolution mode) {
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
  };
  // With an unknown screen (width 0) every standard mode is offered; otherwise only those fitting
  // both width and height.
  for (const Resolution& mode : kStandardModes)
    if (mode.Width > 0 &&
        (screen.width == 0 || (screen.width >= mode.Width && screen.height >= mode.Height)))
      add(mode);
  // The screen's own size is offered even when it is not a standard mode.
  if (screen.width > 0) add({screen.width, screen.height});
  // The saved size is offered even when larger than the screen, so the current choice stays
  // selectable.
  if (current.Width > 0) add({current.Width, current.Height});
  // Sorted by width, then height: 1280x720 comes before 1280x800.
  std::sort(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
    return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
  });
  return modes;
}

Resolution firstRunSize(platform::ScreenSize screen) {
  // An unknown screen gets 1280x720.
  if (screen.width == 0) return {1280, 720};
  for (const Resolution& size : kFirstRunSizes)
    if (size.Width <= screen.width - 40 && size.Height <= screen.height - 100) return size;
  // When nothing fits, 1024x768 is returned even if it exceeds the screen.
  return {1024, 768};
}

}  // namespace ql
