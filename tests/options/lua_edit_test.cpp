/*
 * Checks the options-file writers in two layers: setLuaKeys as a pure text edit over a table of
 * cases, then fullSave, updateSwitches and plainRead against files in a temporary folder. The case
 * table fixes which lines count as a key's line, how replacements and appended lines are laid out,
 * and that every other byte passes through unchanged. The file tests expect a save to write an
 * OptionInfo.lua.tmp sibling and rename it over the target. Blocking that sibling or that rename
 * is how they force failures, and they then check that the old file survives.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "options/lua_file.hpp"
#include "platform/fs.hpp"
#include "test_support/temp_dir.hpp"

namespace ql::luafile {
namespace {

// One edit: setLuaKeys(text, table, values) must return expected exactly; name only labels a
// failure through SCOPED_TRACE.
struct EditCase {
  const char* name;
  std::string text;
  std::string table;
  Values values;
  std::string expected;
};

TEST(SetLuaKeys, ReplacesKeyLinesAndKeepsEveryOtherByte) {
  const std::string s = "OptionInfoList";
  const std::string c = "CmdOnOffList";
  // A key's line starts at column 0 with the table name and the quoted key, then has whitespace
  // (line breaks included) up to =. The replaced span runs to the next line break, which stays in
  // place. Keys with no such line are appended as table["key"] = value plus a line break, in the
  // map's key order: BITPERPIXEL comes before Bgm_Volume because I (0x49) sorts below g (0x67).
  const EditCase cases[] = {
      {"no spaces around = still names the key",
       "-- head\nOptionInfoList[\"WIDTH\"]=800\n\n",
       s,
       {{"WIDTH", "1024"}},
       "-- head\nOptionInfoList[\"WIDTH\"] = 1024\n\n"},
      {"every line of a duplicated key is replaced, each in its place",
       "OptionInfoList[\"WIDTH\"] = 1\nx\nOptionInfoList[\"WIDTH\"] = 2",
       s,
       {{"WIDTH", "3"}},
       "OptionInfoList[\"WIDTH\"] = 3\nx\nOptionInfoList[\"WIDTH\"] = 3"},
      {"an indented line is not the key's line: a new line is appended",
       "  OptionInfoList[\"WIDTH\"] = 800\n",
       s,
       {{"WIDTH", "1024"}},
       "  OptionInfoList[\"WIDTH\"] = 800\nOptionInfoList[\"WIDTH\"] = 1024\n"},
      {"a last line without line break is not joined to the appended one",
       "a = 1",
       s,
       {{"WIDTH", "1024"}},
       "a = 1\nOptionInfoList[\"WIDTH\"] = 1024\n"},
      {"empty text gets just the new lines, in ascending byte order of the keys",
       "",
       s,
       {{"Bgm_Volume", "1"}, {"BITPERPIXEL", "32"}},
       "OptionInfoList[\"BITPERPIXEL\"] = 32\nOptionInfoList[\"Bgm_Volume\"] = 1\n"},
      {"the same key in the other table is left alone",
       "CmdOnOffList[\"WIDTH\"] = 1\n",
       s,
       {{"WIDTH", "1024"}},
       "CmdOnOffList[\"WIDTH\"] = 1\nOptionInfoList[\"WIDTH\"] = 1024\n"},
      {"keys match case-sensitively and as a whole",
       "OptionInfoList[\"width\"] = 1\nOptionInfoList[\"OLD_WIDTH\"] = 1\n",
       s,
       {{"WIDTH", "2"}},
       "OptionInfoList[\"width\"] = 1\nOptionInfoList[\"OLD_WIDTH\"] = 1\n"
       "OptionInfoList[\"WIDTH\"] = 2\n"},
      {"a key with metacharacters matches only itself",
       "CmdOnOffList[\"/a.b\"] = 1\nCmdOnOffList[\"/a+b\"] = 1\nCmdOnOffList[\"/axb\"] = 1\n",
       c,
       {{"/a.b", "0"}, {"(x|y)*$", "1"}},
       "CmdOnOffList[\"/a.b\"] = 0\nCmdOnOffList[\"/a+b\"] = 1\nCmdOnOffList[\"/axb\"] = 1\n"
       "CmdOnOffList[\"(x|y)*$\"] = 1\n"},
      {"values are written literally, $ and backslashes included",
       "OptionInfoList[\"P\"] = old\n",
       s,
       {{"P", "$1 \\0 \\\\ $&"}},
       "OptionInfoList[\"P\"] = $1 \\0 \\\\ $&\n"},
      {"the replaced span ends at the line break: CR, comments and the rest of the line go",
       "OptionInfoList[\"A\"] = 1 -- c\r\nnext\n",
       s,
       {{"A", "2"}},
       "OptionInfoList[\"A\"] = 2\nnext\n"},
      {"whitespace before the = may span lines: both lines become the one new line",
       "OptionInfoList[\"A\"]\n  = 1\nnext\n",
       s,
       {{"A", "2"}},
       "OptionInfoList[\"A\"] = 2\nnext\n"},
      {"a line without = is not the key's line",
       "OptionInfoList[\"A\"] 1\n",
       s,
       {{"A", "2"}},
       "OptionInfoList[\"A\"] 1\nOptionInfoList[\"A\"] = 2\n"},
      {"bytes that are not UTF-8 are carried along",
       "\xff\xfe-- \xc3\n"
       "OptionInfoList[\"A\"] = \xe9t\xe9\n\x80",
       s,
       {{"A", "2"}},
       "\xff\xfe-- \xc3\n"
       "OptionInfoList[\"A\"] = 2\n\x80"},
      {"an empty map changes nothing", "a\nb", s, {}, "a\nb"},
      {"each key sees the text as the keys before it left it",
       "",
       s,
       {{"A", "1\nOptionInfoList[\"B\"] = x"}, {"B", "y"}},
       "OptionInfoList[\"A\"] = 1\nOptionInfoList[\"B\"] = y\n"},
  };
  // Inside the loop c names the case and hides the table-name alias c above; each case already
  // carries its table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(setLuaKeys(c.text, c.table, c.values), c.expected);
  }
}

// Each test gets a fresh temporary folder, and path points into a savedata subfolder that no test
// creates up front, so saves must make it themselves.
class OptionsFileWrite : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.path("savedata/OptionInfo.lua");
};

// Settings come before switches and each table is sorted by key, so HEIGHT precedes WIDTH; every
// written line ends in CR LF.
TEST_F(OptionsFileWrite, FullSaveCreatesTheFileAndItsFolder) {
  ASSERT_TRUE(fullSave(path, {{"WIDTH", "1024"}, {"HEIGHT", "768"}}, {{"/zoom", "1"}}));
  EXPECT_EQ(dir.read("savedata/OptionInfo.lua"),
            "OptionInfoList[\"HEIGHT\"] = 768\r\nOptionInfoList[\"WIDTH\"] = 1024\r\n"
            "CmdOnOffList[\"/zoom\"] = 1\r\n");
}

// Only a lone LF becomes CR LF: existing CR LF pairs and bare CR bytes stay as they are. The
// unterminated last line gets a CR LF before the appended /zoom line, while keys that already had
// a line are replaced where they stand.
TEST_F(OptionsFileWrite, FullSaveTurnsLineEndsIntoCrLfAndKeepsTheRest) {
  dir.write("savedata/OptionInfo.lua",
            "-- game\nOptionInfoList[\"WIDTH\"] = 800\r\nlone\rcr\r\r\nOther[\"x\"] = 1\n"
            "CmdOnOffList[\"/fog\"] = 0\n\xff tail");
  ASSERT_TRUE(fullSave(path, {{"WIDTH", "1024"}}, {{"/fog", "1"}, {"/zoom", "1"}}));
  EXPECT_EQ(dir.read("savedata/OptionInfo.lua"),
            "-- game\r\nOptionInfoList[\"WIDTH\"] = 1024\r\nlone\rcr\r\r\nOther[\"x\"] = 1\r\n"
            "CmdOnOffList[\"/fog\"] = 1\r\n\xff tail\r\nCmdOnOffList[\"/zoom\"] = 1\r\n");
  // A successful save leaves no temporary file behind.
  EXPECT_FALSE(dir.exists("savedata/OptionInfo.lua.tmp"));
}

TEST_F(OptionsFileWrite, FullSaveThatCannotWriteLeavesTheOldFile) {
  const std::string old = "OptionInfoList[\"WIDTH\"] = 800\n";
  dir.write("savedata/OptionInfo.lua", old);
  // The temporary sibling cannot be created: the disk-full case, seen from the old file.
  dir.write("savedata/OptionInfo.lua.tmp/blocker", "x");
  // The failure shows in the returned value, and the original bytes stay exactly as written.
  EXPECT_FALSE(fullSave(path, {{"WIDTH", "1024"}}, {}));
  EXPECT_EQ(dir.read("savedata/OptionInfo.lua"), old);
}

TEST_F(OptionsFileWrite, FullSaveWhoseRenameIsRefusedReportsItAndLeavesNoTemporary) {
  // Nothing can replace a folder that holds files.
  dir.write("savedata/OptionInfo.lua/kept", "x");
  // fullSave returns a value that converts to false on failure and carries an error whose message
  // names the step that failed.
  auto saved = fullSave(path, {{"WIDTH", "1024"}}, {});
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message().find("rename"), std::string::npos) << saved.error().message();
  EXPECT_EQ(dir.read("savedata/OptionInfo.lua/kept"), "x");
  // After a refused rename, the temporary file written first is removed again.
  EXPECT_FALSE(dir.exists("savedata/OptionInfo.lua.tmp"));
}

TEST_F(OptionsFileWrite, FullSaveReportsAFolderThatCannotBeMade) {
  // A plain file named savedata makes creating the folder fail; the save reports it and leaves
  // that file as it was.
  dir.write("savedata", "a file where the folder should be");
  EXPECT_FALSE(fullSave(path, {{"WIDTH", "1024"}}, {}));
  EXPECT_EQ(dir.read("savedata"), "a file where the folder should be");
}

TEST_F(OptionsFileWrite, SwitchUpdateEditsOnlyFilesWithASwitchTable) {
  // A missing file is not created: switch updates only edit files that already exist.
  EXPECT_FALSE(updateSwitches(path, {{"/zoom", "1"}}));  // no file
  EXPECT_FALSE(dir.exists("savedata/OptionInfo.lua"));

  const std::string noTable = "OptionInfoList[\"WIDTH\"] = 800\n";
  dir.write("savedata/OptionInfo.lua", noTable);
  // Without the switch table's name anywhere in the text, the file is left unchanged and the call
  // reports false.
  EXPECT_FALSE(updateSwitches(path, {{"/zoom", "1"}}));
  EXPECT_EQ(dir.read("savedata/OptionInfo.lua"), noTable);

  // The table's name anywhere in the text is enough, even in a comment.
  dir.write("savedata/OptionInfo.lua", "-- CmdOnOffList\nCmdOnOffList[\"/zoom\"] = 0\nx");
  EXPECT_TRUE(updateSwitches(path, {{"/zoom", "1"}}));
  // The edit goes through the same CR LF conversion as fullSave, and nothing is appended when
  // every key already has a line.
  EXPECT_EQ(dir.read("savedata/OptionInfo.lua"),
            "-- CmdOnOffList\r\nCmdOnOffList[\"/zoom\"] = 1\r\nx");
}

TEST_F(OptionsFileWrite, SwitchUpdateThatCannotWriteSaysNothingWasDone) {
  const std::string old = "CmdOnOffList[\"/zoom\"] = 0\r\n";
  dir.write("savedata/OptionInfo.lua", old);
  // The same blocked temporary path as in the fullSave test: the call reports false and the file
  // keeps its bytes.
  dir.write("savedata/OptionInfo.lua.tmp/blocker", "x");
  EXPECT_FALSE(updateSwitches(path, {{"/zoom", "1"}}));
  EXPECT_EQ(dir.read("savedata/OptionInfo.lua"), old);
}

TEST_F(OptionsFileWrite, PlainReadGivesTheRawBytesOrNothing) {
  // A missing file gives an empty optional, and an existing one comes back without any line-end
  // conversion.
  EXPECT_FALSE(plainRead(path).has_value());
  dir.write("savedata/OptionInfo.lua", "a\r\nb\r");
  EXPECT_EQ(plainRead(path), "a\r\nb\r");
}

}  // namespace
}  // namespace ql::luafile
