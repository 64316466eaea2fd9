/*
 * Runs the options command in this process and checks its exit status, its output on stdout and
 * stderr, and the files it leaves in a temporary folder. Status 0 means success, 1 a failed
 * command with a message on stderr, and 2 bad arguments with the usage text. The fixture appends
 * --dir with the temporary root to every call, so the command reads and writes
 * savedata/OptionInfo.lua and launcher/state.json inside it.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "commands.hpp"
#include "test_support/temp_dir.hpp"

namespace ql::tools {
namespace {

// The exit status plus everything the command wrote to each stream.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the command in this process with the given stdin, capturing stdout and stderr.
Outcome runWith(std::vector<std::string> args, const std::string& input = "") {
  // The command name goes in as argv[0]. args is a local copy, so the char pointers taken from it
  // stay valid while runOptions runs.
  args.insert(args.begin(), "options");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::istringstream in(input);
  std::ostringstream out, err;
  // The streams are redirected by swapping their buffers, which are swapped back afterwards so
  // later tests print normally.
  auto* oldIn = std::cin.rdbuf(in.rdbuf());
  auto* oldOut = std::cout.rdbuf(out.rdbuf());
  auto* oldErr = std::cerr.rdbuf(err.rdbuf());
  int status = runOptions(static_cast<int>(argv.size()), argv.data());
  std::cin.rdbuf(oldIn);
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {status, out.str(), err.str()};
}

class OptionsCommand : public ::testing::Test {
 protected:
  Outcome run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.end(), {"--dir", dir.root()});
    return runWith(args, input);
  }
  std::string file() const { return dir.read("savedata/OptionInfo.lua"); }
  test::TempDir dir;
};

TEST_F(OptionsCommand, GetPrintsTheStateAsThePageReceivesIt) {
  dir.write("savedata/OptionInfo.lua",
            "OptionInfoList[\"WIDTH\"] = 1600\r\n"
            "OptionInfoList[\"HEIGHT\"] = 900\r\nCmdOnOffList[\"/fog\"] = 0\r\n");
  // The file sets width, height and fog, and every other member comes from the defaults. The
  // resolution list keeps 1600x900, although it is wider than the 1366x768 screen, because it is
  // the current size.
  Outcome r = run({"get", "--screen", "1366x768"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"({"options":{"width":1600,"height":900,"fullscreen":false,"textureMode":2,)"
                   R"("trilinear":false,"bgmVolume":100,"effectVolume":64,"bgm":true,"sound":true,)"
                   R"("fog":false,"lightmap":true,"effects":true,"minEffects":false,"aura":true,)"
                   R"("extendedZoom":true,"viewDistance":500,"lockMouse":false},"resolutions":[)"
                   R"({"width":1024,"height":768},{"width":1280,"height":720},)"
                   R"({"width":1366,"height":768},{"width":1600,"height":900}]})"
                   "\n");
}

TEST_F(OptionsCommand, SetSavesTheJsonObjectOnStdin) {
  // The member named Width still sets the width, and text after the object is ignored. The indoor
  // view distance is three quarters of 151, written with six decimals.
  Outcome r = run({"set"}, R"({"Width":1024,"height":768,"bgm":true,"viewDistance":151} trailing)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(file().find("OptionInfoList[\"Indoor_ViewDistance\"] = 113.250000\r\n"),
            std::string::npos);
  // Members the object leaves out are empty: off, and clamped where the file wants a range.
  EXPECT_NE(file().find("CmdOnOffList[\"/zoom\"] = 0\r\n"), std::string::npos);
  EXPECT_NE(file().find("CmdOnOffList[\"/bgm\"] = 1\r\n"), std::string::npos);
}

TEST_F(OptionsCommand, SetFailuresPrintTheMessageAndExitOne) {
  // A 639-wide request and an empty object fail the resolution check, while the truncated object
  // only has to produce some message. None of the cases may create the file.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"width":639,"height":480})", "resolución no válida: 639x480\n"},
      {"{}", "resolución no válida: 0x0\n"},
      {R"({"width":"1024","height":768})", "json: width: expected integer, got string\n"},
      {"{\"width\":", nullptr},
  };
  for (const auto& [input, message] : cases) {
    Outcome r = run({"set"}, input);
    EXPECT_EQ(r.status, 1) << input;
    if (message) {
      EXPECT_EQ(r.err, message);
    }
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(dir.exists("savedata/OptionInfo.lua")) << input;
  }
}

TEST_F(OptionsCommand, FirstRunUsesTheGivenScreen) {
  // A 0x0 screen counts as unknown and yields 1280x720. Settings are written in key order, so
  // BITPERPIXEL comes first.
  ASSERT_EQ(run({"first-run", "--screen", "0x0"}).status, 0);
  EXPECT_TRUE(file().starts_with("OptionInfoList[\"BITPERPIXEL\"] = 32\r\n")) << file();
  EXPECT_NE(file().find("OptionInfoList[\"WIDTH\"] = 1280\r\n"), std::string::npos);
  EXPECT_NE(file().find("OptionInfoList[\"HEIGHT\"] = 720\r\n"), std::string::npos);
}

TEST_F(OptionsCommand, ZoomOnceSwitchesTheZoomOnAndRemembersIt) {
  dir.write("savedata/OptionInfo.lua", "CmdOnOffList[\"/zoom\"] = 0\r\n");
  // The first run with zoom off turns it on and records zoomDefault in state.json. Once that is
  // recorded, a later run leaves the player's 0 alone.
  ASSERT_EQ(run({"zoom-once"}).status, 0);
  EXPECT_EQ(file(), "CmdOnOffList[\"/zoom\"] = 1\r\n");
  EXPECT_NE(dir.read("launcher/state.json").find("\"zoomDefault\": true"), std::string::npos);
  // The player turns it off again; the next start leaves that choice alone.
  dir.write("savedata/OptionInfo.lua", "CmdOnOffList[\"/zoom\"] = 0\r\n");
  ASSERT_EQ(run({"zoom-once"}).status, 0);
  EXPECT_EQ(file(), "CmdOnOffList[\"/zoom\"] = 0\r\n");
}

TEST(OptionsCommandUsage, BadArgumentsExitTwo) {
  // A missing command or --dir, an empty folder, an unknown command, a malformed --screen and an
  // unknown flag are all usage errors.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"get"},
      {"get", "--dir"},
      {"get", "--dir", ""},
      {"bogus", "--dir", "x"},
      {"get", "--dir", "x", "--screen", "1920"},
      {"get", "--dir", "x", "--screen", "-1x5"},
      {"get", "--dir", "x", "--screen", "1920x1080x2"},
      {"get", "--dir", "x", "--verbose"},
  };
  for (const auto& args : cases) {
    Outcome r = runWith(args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: tarnwick-patch options"), std::string::npos);
  }
}

}  // namespace
}  // namespace ql::tools
