/*
 * Exercises App's game-options handling against a real savedata/OptionInfo.lua in a temporary
 * folder: reading it into options with a list of resolutions, saving edits, filling it on a first
 * run, and turning the zoom switch on once. The fixture builds App on an empty Config, the
 * temporary root and a Patcher rooted there, and swaps the screen-size query for a field each test
 * can set. Files that App rewrites come back with CRLF line endings; files it leaves alone keep
 * theirs.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

class AppOptions : public ::testing::Test {
 protected:
  // dir and patcher are declared before app, so both exist when app is built; patcher's root is
  // set only afterwards, in the body.
  AppOptions() : app(Config{}, dir.root(), patcher) {
    patcher.root = dir.root();
    // The lambda reads screen on each call, so a test can change the screen after construction.
    app.screenSize = [this] { return screen; };
  }
  std::string file() const { return dir.read("savedata/OptionInfo.lua"); }
  void writeFile(const std::string& text) const { dir.write("savedata/OptionInfo.lua", text); }

  test::TempDir dir;
  Patcher patcher;
  App app;
  platform::ScreenSize screen{1920, 1080};
};

TEST_F(AppOptions, OptionsPathIsInTheSavedataFolder) {
  EXPECT_EQ(app.optionsPath(), dir.path("savedata/OptionInfo.lua"));
}

// Without a file the options are the defaults, and the resolutions are the modes that fit the
// screen, the screen's own size included as the last.
TEST_F(AppOptions, GetOptionsWithoutAFileGivesTheDefaultsAndModesThatFit) {
  screen = {1366, 768};
  OptionsState state = app.getOptions();
  EXPECT_EQ(json::encode(state.Options), json::encode(GameOptions{}));
  EXPECT_EQ(json::encode(state.Resolutions),
            R"([{"width":1024,"height":768},{"width":1280,"height":720},)"
            R"({"width":1366,"height":768}])");
}

// A quoted number is read, fractions are cut toward zero (1.9 gives 1, 0.5 gives off), and a value
// on the line after "=" still counts. The "00" line does not turn fog off, and the file's
// 2560x1440 is listed last, after 1920x1080, though the screen is smaller.
TEST_F(AppOptions, GetOptionsReadsTheFileAndListsItsSize) {
  writeFile(
      "OptionInfoList[\"WIDTH\"] = \"2560\"\r\nOptionInfoList[\"HEIGHT\"] = 1440\r\n"
      "OptionInfoList[\"TEXTUREMODE\"] = 1.9\r\nOptionInfoList[\"ISFULLSCREENMODE\"] = 0.5\r\n"
      "OptionInfoList[\"Bgm_Volume\"] =\r\n 20\r\nCmdOnOffList[\"/fog\"] = 00\r\n"
      "CmdOnOffList[\"/zoom\"] = 0 -- off\r\nCmdOnOffList[\"/aura\"] = 0\r\n");
  OptionsState state = app.getOptions();
  EXPECT_EQ(state.Options.Width, 2560);
  EXPECT_EQ(state.Options.Height, 1440);
  EXPECT_EQ(state.Options.TextureMode, 1);
  EXPECT_FALSE(state.Options.Fullscreen);
  EXPECT_EQ(state.Options.BgmVolume, 20);
  EXPECT_TRUE(state.Options.Fog);
  EXPECT_TRUE(state.Options.ExtendedZoom);  // not a switch line: the default stays
  EXPECT_FALSE(state.Options.Aura);
  ASSERT_FALSE(state.Resolutions.empty());
  EXPECT_EQ(state.Resolutions.back(), (Resolution{2560, 1440}));
  EXPECT_EQ(state.Resolutions[state.Resolutions.size() - 2], (Resolution{1920, 1080}));
}

// Width must be 640 to 7680 and height 480 to 4320, both ends included; a refused size writes
// nothing, not even the savedata folder.
TEST_F(AppOptions, SaveOptionsRefusesSizesOutsideTheLimits) {
  const std::pair<std::int64_t, std::int64_t> refused[] = {{639, 480},   {640, 479}, {7681, 4320},
                                                           {7680, 4321}, {-1, 720},  {0, 0}};
  for (const auto& [w, h] : refused) {
    GameOptions o;
    o.Width = w;
    o.Height = h;
    auto saved = app.saveOptions(o);
    ASSERT_FALSE(saved) << w << "x" << h;
    EXPECT_EQ(saved.error().message(),
              "resolución no válida: " + std::to_string(w) + "x" + std::to_string(h));
  }
  EXPECT_FALSE(dir.exists("savedata"));

  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{7680, 4320}}) {
    GameOptions o;
    o.Width = w;
    o.Height = h;
    EXPECT_TRUE(app.saveOptions(o)) << w << "x" << h;
    EXPECT_EQ(app.getOptions().Options.Width, w);
  }
}

// Lines App does not own, comments included, keep their place and text; its own keys are rewritten
// in place with " = " and appended when absent. A view distance of 2000 comes back as 1500,
// written with six decimals.
TEST_F(AppOptions, SaveOptionsEditsOnlyItsOwnKeys) {
  writeFile(
      "-- keep me\nOptionInfoList[\"GAMMA\"] = 3\nOptionInfoList[\"WIDTH\"]=800\n"
      "CmdOnOffList[\"/other\"] = 7\n");
  GameOptions o;
  o.Width = 1024;
  o.Height = 768;
  o.ViewDistance = 2000;
  o.Bgm = false;
  ASSERT_TRUE(app.saveOptions(o));
  const std::string text = file();
  EXPECT_TRUE(
      text.starts_with("-- keep me\r\nOptionInfoList[\"GAMMA\"] = 3\r\n"
                       "OptionInfoList[\"WIDTH\"] = 1024\r\nCmdOnOffList[\"/other\"] = 7\r\n"))
      << text;
  EXPECT_NE(text.find("OptionInfoList[\"Outdoor_ViewDistance\"] = 1500.000000\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("CmdOnOffList[\"/bgm\"] = 0\r\n"), std::string::npos);
  GameOptions back = app.getOptions().Options;
  EXPECT_EQ(json::encode(back), json::encode([&] {
              GameOptions expected = o;
              expected.ViewDistance = 1500;
              return expected;
            }()));
}

// On a 1920x1080 screen with no file the whole set is written for 1600x900 windowed, OLD_ keys
// matching, with each table's keys in byte order, so uppercase sorts before lowercase.
TEST_F(AppOptions, FirstRunWritesTheWholeSetForTheScreen) {
  app.firstRunOptions();
  EXPECT_EQ(file(),
            "OptionInfoList[\"BITPERPIXEL\"] = 32\r\n"
            "OptionInfoList[\"Bgm_Volume\"] = 100\r\n"
            "OptionInfoList[\"Effect_Volume\"] = 64\r\n"
            "OptionInfoList[\"HEIGHT\"] = 900\r\n"
            "OptionInfoList[\"ISFULLSCREENMODE\"] = 0\r\n"
            "OptionInfoList[\"Indoor_ViewDistance\"] = 375.000000\r\n"
            "OptionInfoList[\"LockMouse\"] = 0\r\n"
            "OptionInfoList[\"OLD_HEIGHT\"] = 900\r\n"
            "OptionInfoList[\"OLD_WIDTH\"] = 1600\r\n"
            "OptionInfoList[\"Outdoor_ViewDistance\"] = 500.000000\r\n"
            "OptionInfoList[\"SPRITEMODE\"] = 2\r\n"
            "OptionInfoList[\"TEXTUREMODE\"] = 2\r\n"
            "OptionInfoList[\"Trilinear\"] = 0\r\n"
            "OptionInfoList[\"WIDTH\"] = 1600\r\n"
            "CmdOnOffList[\"/aura\"] = 1\r\n"
            "CmdOnOffList[\"/bgm\"] = 1\r\n"
            "CmdOnOffList[\"/effect\"] = 1\r\n"
            "CmdOnOffList[\"/fog\"] = 1\r\n"
            "CmdOnOffList[\"/lightmap\"] = 1\r\n"
            "CmdOnOffList[\"/mineffect\"] = 0\r\n"
            "CmdOnOffList[\"/sound\"] = 1\r\n"
            "CmdOnOffList[\"/zoom\"] = 1\r\n");
}

// A usable width means the file is not touched at all, its LF endings included.
TEST_F(AppOptions, FirstRunLeavesAFileWithAUsableWidthAlone) {
  const std::string text =
      "OptionInfoList[\"WIDTH\"] = 1024\nOptionInfoList[\"ISFULLSCREENMODE\"] = 1\n";
  writeFile(text);
  app.firstRunOptions();
  EXPECT_EQ(file(), text);
}

// A zero width triggers the rewrite; with a 0x0 screen the size becomes 1280x720 and fullscreen is
// turned off, while the other values and the unknown line are kept.
TEST_F(AppOptions, FirstRunRewritesAZeroWidthKeepingTheFilesOtherValues) {
  screen = {0, 0};
  writeFile(
      "OptionInfoList[\"WIDTH\"] = 0\nOptionInfoList[\"ISFULLSCREENMODE\"] = 1\n"
      "OptionInfoList[\"Bgm_Volume\"] = 12\nCmdOnOffList[\"/zoom\"] = 0\nother = 1\n");
  app.firstRunOptions();
  GameOptions o = app.getOptions().Options;
  EXPECT_EQ(o.Width, 1280);
  EXPECT_EQ(o.Height, 720);
  EXPECT_FALSE(o.Fullscreen);
  EXPECT_EQ(o.BgmVolume, 12);
  EXPECT_FALSE(o.ExtendedZoom);
  EXPECT_TRUE(
      file().starts_with("OptionInfoList[\"WIDTH\"] = 1280\r\n"
                         "OptionInfoList[\"ISFULLSCREENMODE\"] = 0\r\n"
                         "OptionInfoList[\"Bgm_Volume\"] = 12\r\n"
                         "CmdOnOffList[\"/zoom\"] = 0\r\nother = 1\r\n"))
      << file();
}

// The save fails because savedata is a file; the call must not throw, and the file keeps its
// content.
TEST_F(AppOptions, FirstRunIgnoresAFailedSave) {
  dir.write("savedata", "not a folder");
  app.firstRunOptions();
  EXPECT_EQ(dir.read("savedata"), "not a folder");
}

// The switch is turned on, the file rewritten with CRLF, and ZoomDefault set and saved so a new
// Patcher loads it. With the flag set, a later call leaves the player's own setting byte for byte.
TEST_F(AppOptions, ZoomOnceTurnsTheSwitchOnOnlyOnce) {
  writeFile("-- x\nCmdOnOffList[\"/zoom\"] = 0\nCmdOnOffList[\"/fog\"] = 0\n");
  app.enableZoomOnce();
  EXPECT_EQ(file(), "-- x\r\nCmdOnOffList[\"/zoom\"] = 1\r\nCmdOnOffList[\"/fog\"] = 0\r\n");
  EXPECT_TRUE(patcher.state.ZoomDefault);
  Patcher reloaded;
  reloaded.root = dir.root();
  reloaded.loadState();
  EXPECT_TRUE(reloaded.state.ZoomDefault);

  writeFile("CmdOnOffList[\"/zoom\"] = 0\n");  // the player's own choice afterwards
  app.enableZoomOnce();
  EXPECT_EQ(file(), "CmdOnOffList[\"/zoom\"] = 0\n");
}

// When nothing is written (no file, no switch line, or a failed write) the flag stays off and no
// state file appears, so the next call tries again.
TEST_F(AppOptions, ZoomOnceTriesAgainNextTimeWhenNothingWasWritten) {
  app.enableZoomOnce();  // no file
  EXPECT_FALSE(dir.exists("savedata/OptionInfo.lua"));

  writeFile("OptionInfoList[\"WIDTH\"] = 1024\n");  // no switch table
  app.enableZoomOnce();
  EXPECT_EQ(file(), "OptionInfoList[\"WIDTH\"] = 1024\n");

  writeFile("CmdOnOffList[\"/zoom\"] = 0\n");
  // A folder at the temporary name beside the options file makes the write fail.
  dir.write("savedata/OptionInfo.lua.tmp/blocker", "x");  // the write fails
  app.enableZoomOnce();
  EXPECT_EQ(file(), "CmdOnOffList[\"/zoom\"] = 0\n");

  EXPECT_FALSE(patcher.state.ZoomDefault);
  EXPECT_FALSE(dir.exists("launcher/state.json"));
}

// A state that cannot be saved, because launcher is a file, does not undo the switch; the flag is
// still set in memory.
TEST_F(AppOptions, ZoomOnceIgnoresAStateThatCannotBeSaved) {
  writeFile("CmdOnOffList[\"/zoom\"] = 0\n");
  dir.write("launcher", "not a folder");
  app.enableZoomOnce();
  EXPECT_EQ(file(), "CmdOnOffList[\"/zoom\"] = 1\r\n");
  EXPECT_TRUE(patcher.state.ZoomDefault);
}

}  // namespace
}  // namespace ql
