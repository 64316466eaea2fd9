/*
 * Covers the options model: optionNumber parsing, optionsFromTables turning read tables into
 * GameOptions, and optionLines turning them back into the text values written to the file. It also
 * covers the resolution list, the first-run size and decoding from JSON. Reading keeps defaults
 * for missing or unreadable values and does no range checks, while writing clamps and formats.
 * JSON decoding leaves absent members at zero or false instead of the defaults.
 */
#include <gtest/gtest.h>

#include <limits>

#include "options/options.hpp"

namespace ql {
namespace {

TEST(OptionNumber, DecimalTextsTruncateTowardZero) {
  // Accepted texts are decimal numbers with an optional sign, fraction and exponent, converted to
  // double and then truncated toward zero: -1.9 gives -1 and 12e-1 gives 1. The value
  // -9223372036854775808 is exactly -2^63, so it fits.
  const std::pair<const char*, std::int64_t> numbers[] = {
      {"1280", 1280},
      {"1280.0", 1280},
      {"1.28e3", 1280},
      {"500.000000", 500},
      {"1.9", 1},
      {"-1.9", -1},
      {"-0.5", 0},
      {"+3", 3},
      {"5.", 5},
      {".5", 0},
      {"1E2", 100},
      {"12e-1", 1},
      {"1e-400", 0},
      {"-1e-400", 0},
      {"0.000e999", 0},
      {"007", 7},
      {"0.99999999999999999999", 1},  // the double is 1.0
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& [text, value] : numbers) EXPECT_EQ(optionNumber(text), value) << text;

  // Rejected: signs or dots with no digits, hex forms, infinities and NaN, any surrounding byte,
  // and magnitudes past the int64 range. 1e400 overflows the double, while 1e-400 only underflows
  // to 0 and is accepted above.
  const char* notNumbers[] = {
      "",
      "+",
      "-",
      ".",
      "e5",
      "1e",
      "1e+",
      "+-5",
      "--5",
      "0x10",
      "0x1p3",
      "inf",
      "-inf",
      "nan",
      "infinity",
      "1e400",
      "1,5",
      "1_000",
      " 5",
      "5 ",
      "5;",
      "1.2.3",
      "\"5\"",
      "9223372036854775807",  // rounds to 2^63 as a double, one past the largest integer
      "1e19",
  };
  for (const char* text : notNumbers) EXPECT_EQ(optionNumber(text), std::nullopt) << text;
}

TEST(OptionsFromTables, MapsNumbersFlagsAndSwitches) {
  luafile::Tables tables;
  // Fractions truncate, 1e1 reads as 10, and a flag is on for 2 but off for 0.5, which truncates
  // to 0. Unreadable texts leave the default in place.
  tables.settings = {{"WIDTH", "1920.7"},       {"HEIGHT", "1080"},
                     {"TEXTUREMODE", "5"},      {"Bgm_Volume", "1e1"},
                     {"Effect_Volume", "x"},    {"Outdoor_ViewDistance", "750.500000"},
                     {"ISFULLSCREENMODE", "2"}, {"Trilinear", "0.5"},
                     {"LockMouse", "yes"},      {"OLD_WIDTH", "1"}};
  // Switch values are bools here, and only the three listed switches change their members.
  tables.switches = {{"/bgm", false}, {"/zoom", false}, {"/mineffect", true}};
  GameOptions o = optionsFromTables(tables);
  EXPECT_EQ(o.Width, 1920);
  EXPECT_EQ(o.Height, 1080);
  EXPECT_EQ(o.TextureMode, 5);  // no range check when reading
  EXPECT_EQ(o.BgmVolume, 10);
  EXPECT_EQ(o.EffectVolume, 64);  // not a number: the default
  EXPECT_EQ(o.ViewDistance, 750);
  EXPECT_TRUE(o.Fullscreen);
  EXPECT_FALSE(o.Trilinear);
  EXPECT_FALSE(o.LockMouse);
  EXPECT_FALSE(o.Bgm);
  EXPECT_FALSE(o.ExtendedZoom);
  EXPECT_TRUE(o.MinEffects);
  EXPECT_TRUE(o.Sound);  // switches the file lacks keep their defaults
  EXPECT_TRUE(o.Aura);
}

TEST(OptionsFromTables, EmptyTablesGiveTheDefaults) {
  GameOptions o = optionsFromTables({});
  // GameOptions are compared through their JSON encoding; the second check fixes the default
  // values themselves.
  EXPECT_EQ(json::encode(o), json::encode(GameOptions{}));
  EXPECT_EQ(json::encode(o),
            R"({"width":1280,"height":720,"fullscreen":false,"textureMode":2,"trilinear":false,)"
            R"("bgmVolume":100,"effectVolume":64,"bgm":true,"sound":true,"fog":true,)"
            R"("lightmap":true,"effects":true,"minEffects":false,"aura":true,)"
            R"("extendedZoom":true,"viewDistance":500,"lockMouse":false})");
}

TEST(OptionLines, ClampsAndFormats) {
  struct Case {
    std::int64_t distance, texture, bgm, effect;
    const char *outdoor, *indoor, *textureText, *bgmText, *effectText;
  };
  // Distance is clamped to 150..1500 and the indoor distance is 0.75 of it, so 100 becomes 150 and
  // 112.5, and 151 gives 113.25. Texture mode is clamped to 0..2 and both volumes to 0..127.
  const Case cases[] = {
      {100, 7, -3, 200, "150.000000", "112.500000", "2", "0", "127"},
      {2000, -1, 127, 0, "1500.000000", "1125.000000", "0", "127", "0"},
      {151, 1, 64, 5, "151.000000", "113.250000", "1", "64", "5"},
      {500, 2, 100, 64, "500.000000", "375.000000", "2", "100", "64"},
  };
  for (const auto& c : cases) {
    GameOptions o;
    o.ViewDistance = c.distance;
    o.TextureMode = c.texture;
    o.BgmVolume = c.bgm;
    o.EffectVolume = c.effect;
    OptionLines lines = optionLines(o);
    EXPECT_EQ(lines.settings["Outdoor_ViewDistance"], c.outdoor);
    EXPECT_EQ(lines.settings["Indoor_ViewDistance"], c.indoor);
    EXPECT_EQ(lines.settings["TEXTUREMODE"], c.textureText);
    // SPRITEMODE is written from the same texture mode.
    EXPECT_EQ(lines.settings["SPRITEMODE"], c.textureText);
    EXPECT_EQ(lines.settings["Bgm_Volume"], c.bgmText);
    EXPECT_EQ(lines.settings["Effect_Volume"], c.effectText);
  }
}

TEST(OptionLines, WritesTheFourteenSettingsAndEightSwitches) {
  GameOptions o;
  o.Width = 1600;
  o.Height = 900;
  o.Fullscreen = true;
  o.LockMouse = true;
  o.Fog = false;
  o.MinEffects = true;
  OptionLines lines = optionLines(o);
  // Flags become 1 or 0, the OLD_ keys copy the current size, and BITPERPIXEL is 32. Values
  // compares as an ordered map, so the expected order is byte order.
  EXPECT_EQ(lines.settings, (luafile::Values{{"BITPERPIXEL", "32"},
                                             {"Bgm_Volume", "100"},
                                             {"Effect_Volume", "64"},
                                             {"HEIGHT", "900"},
                                             {"ISFULLSCREENMODE", "1"},
                                             {"Indoor_ViewDistance", "375.000000"},
                                             {"LockMouse", "1"},
                                             {"OLD_HEIGHT", "900"},
                                             {"OLD_WIDTH", "1600"},
                                             {"Outdoor_ViewDistance", "500.000000"},
                                             {"SPRITEMODE", "2"},
                                             {"TEXTUREMODE", "2"},
                                             {"Trilinear", "0"},
                                             {"WIDTH", "1600"}}));
  EXPECT_EQ(lines.switches, (luafile::Values{{"/aura", "1"},
                                             {"/bgm", "1"},
                                             {"/effect", "1"},
                                             {"/fog", "0"},
                                             {"/lightmap", "1"},
                                             {"/mineffect", "1"},
                                             {"/sound", "1"},
                                             {"/zoom", "1"}}));
}

// Drops every other field so that modes compare as plain width and height pairs.
std::vector<std::pair<std::int64_t, std::int64_t>> pairs(const std::vector<Resolution>& modes) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const auto& m : modes) out.emplace_back(m.Width, m.Height);
  return out;
}

TEST(ScreenModes, FitTheScreenAndKeepTheCurrentSize) {
  using P = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // The standard modes, ordered by width and then by height.
  const P all17 = {{1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},  {1280, 960},
                   {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
                   {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1080}, {2560, 1440},
                   {3440, 1440}, {3840, 2160}};
  struct Case {
    const char* name;
    std::int64_t width, height;
    platform::ScreenSize screen;
    P expected;
  };
  P withOdd = all17;
  // 1234x567 sorts after 1152x864 and before 1280x720, so it is inserted at index 2.
  withOdd.insert(withOdd.begin() + 2, {1234, 567});
  // A mode is offered when it fits the screen in both dimensions. The current size and the
  // screen's own size are added in sorted place, while a 0x0 screen or current size adds nothing.
  // On 1920x1080 with a current size of 2560x1440, the modes 1600x1200, 1920x1200 and 2560x1080
  // drop out but 2560x1440 stays.
  const Case cases[] = {
      {"defaults on a 1366 x 768 screen",
       1280,
       720,
       {1366, 768},
       {{1024, 768}, {1280, 720}, {1366, 768}}},
      {"a current size larger than the screen is kept",
       2560,
       1440,
       {1920, 1080},
       {{1024, 768},
        {1152, 864},
        {1280, 720},
        {1280, 800},
        {1280, 960},
        {1280, 1024},
        {1366, 768},
        {1440, 900},
        {1600, 900},
        {1680, 1050},
        {1920, 1080},
        {2560, 1440}}},
      {"an unknown screen offers every standard mode", 1280, 720, {0, 0}, all17},
      {"plus a current size that is not standard", 1234, 567, {0, 0}, withOdd},
      {"the screen's own size joins the list", 0, 0, {1100, 800}, {{1024, 768}, {1100, 800}}},
      {"a screen smaller than every mode, current size unset", 0, 0, {800, 600}, {{800, 600}}},
  };
  for (const auto& c : cases) {
    GameOptions current;
    current.Width = c.width;
    current.Height = c.height;
    EXPECT_EQ(pairs(screenModes(current, c.screen)), c.expected) << c.name;
  }
}

TEST(FirstRunSize, FirstCandidateThatLeavesRoomOnTheScreen) {
  // An unknown 0x0 screen gives 1280x720. A 1960x1180 screen takes 1920x1080, while a 1920x1080
  // screen steps down to 1600x900.
  const std::pair<platform::ScreenSize, Resolution> cases[] = {
      {{2560, 1440}, {1920, 1080}}, {{1920, 1080}, {1600, 900}}, {{1680, 1050}, {1600, 900}},
      {{1600, 900}, {1366, 768}},   {{1366, 768}, {1024, 768}},  {{1280, 1024}, {1024, 768}},
      {{1280, 800}, {1024, 768}},   {{0, 0}, {1280, 720}},       {{1960, 1180}, {1920, 1080}},
  };
  for (const auto& [screen, size] : cases)
    EXPECT_EQ(firstRunSize(screen), size) << screen.width << "x" << screen.height;
}

TEST(DecodeGameOptions, AbsentMembersAreEmptyAndWrongTypesFail) {
  // Member names match regardless of case, so WIDTH sets Width. Members left out stay zero or
  // false rather than taking the GameOptions defaults, which is why Sound and ExtendedZoom are
  // false.
  auto decoded = decodeGameOptions(json::Value::parse(R"({"WIDTH":1024,"height":768,"bgm":true})"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Width, 1024);
  EXPECT_EQ(decoded->Height, 768);
  EXPECT_TRUE(decoded->Bgm);
  EXPECT_EQ(decoded->TextureMode, 0);
  EXPECT_EQ(decoded->ViewDistance, 0);
  EXPECT_FALSE(decoded->Sound);
  EXPECT_FALSE(decoded->ExtendedZoom);

  // Types must match exactly: a string or a fraction for an integer, a number for a bool, and
  // anything other than an object all fail.
  for (const char* bad :
       {R"({"width":"1024"})", R"({"width":1024.5})", R"({"fog":1})", "[]", R"("x")"})
    EXPECT_FALSE(decodeGameOptions(json::Value::parse(bad))) << bad;
}

}  // namespace
}  // namespace ql
