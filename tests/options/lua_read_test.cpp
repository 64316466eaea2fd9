/*
 * Checks how the options file is read: readTables over cases that each fix one line rule, the
 * match spans that findSettings reports, and hasUsableWidth. An assignment starts at column 0 with
 * the exact table name, a non-empty quoted key and =. Its value may start on a later line when
 * only whitespace follows the =.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "options/lua_file.hpp"

namespace ql::luafile {
namespace {

// Copying into std::map orders the keys, so the comparison and any failure output do not depend on
// hash order.
std::map<std::string, std::string> sorted(const std::unordered_map<std::string, std::string>& m) {
  return {m.begin(), m.end()};
}
std::map<std::string, bool> sorted(const std::unordered_map<std::string, bool>& m) {
  return {m.begin(), m.end()};
}

// Expected tables for one text, with switch values already reduced to on or off.
struct ReadCase {
  const char* name;
  std::string text;
  std::map<std::string, std::string> settings;
  std::map<std::string, bool> switches;
};

TEST(OptionsFileRead, TablesFollowTheLineRules) {
  // A switch is off only when its digits are exactly 0, so 00 and 10 read as on. Lines end only at
  // LF, which is why a CR stays inside values and never starts a line.
  const ReadCase cases[] = {
      {"plain lines with CR LF; the CR is outside the value",
       "OptionInfoList[\"WIDTH\"] = 1280\r\nCmdOnOffList[\"/zoom\"] = 1\r\n",
       {{"WIDTH", "1280"}},
       {{"/zoom", true}}},
      {"quotes around the value are removed, all of them",
       "OptionInfoList[\"WIDTH\"] = \"1024\"\nOptionInfoList[\"A\"] = \"\"x\"\"\n"
       "OptionInfoList[\"B\"] = \"\n",
       {{"WIDTH", "1024"}, {"A", "x"}, {"B", ""}},
       {}},
      {"no spaces, and a trailing semicolon or comment stays in the value",
       "OptionInfoList[\"WIDTH\"]=800;\nOptionInfoList[\"H\"]\t=\t600 -- note \t\r\n",
       {{"WIDTH", "800;"}, {"H", "600 -- note"}},
       {}},
      {"a line ending at its = takes the next line that holds something",
       "OptionInfoList[\"WIDTH\"] =\r\n\r\n \t\n1024  \r\nOptionInfoList[\"H\"] = 7\n",
       {{"WIDTH", "1024"}, {"H", "7"}},
       {}},
      {"a line ending at its = swallows the next assignment line as its value",
       "OptionInfoList[\"A\"] =\nOptionInfoList[\"B\"] = 2\n",
       {{"A", "OptionInfoList[\"B\"] = 2"}},
       {}},
      {"indented, other-case and mid-line assignments are not read",
       "  OptionInfoList[\"WIDTH\"] = 800\noptioninfolist[\"A\"] = 1\nx = 1; "
       "OptionInfoList[\"B\"] = 2\n",
       {},
       {}},
      {"CR is not a line boundary",
       "x = 1\rOptionInfoList[\"A\"] = 1\nOptionInfoList[\"B\"] = 1\r2 \r\n",
       {{"B", "1\r2"}},
       {}},
      {"the last line of a key wins, and the last line needs no line break",
       "OptionInfoList[\"A\"] = 1\nOptionInfoList[\"A\"] = 2\nCmdOnOffList[\"/a\"] = 1\n"
       "CmdOnOffList[\"/a\"] = 0",
       {{"A", "2"}},
       {{"/a", false}}},
      {"switch digits: only the single 0 is off",
       "CmdOnOffList[\"/a\"] = 00\nCmdOnOffList[\"/b\"] = 2\nCmdOnOffList[\"/c\"] = 0\n"
       "CmdOnOffList[\"/d\"]=\n 10 \r\n",
       {},
       {{"/a", true}, {"/b", true}, {"/c", false}, {"/d", true}}},
      {"a switch with anything after its digits is no switch line",
       "CmdOnOffList[\"/fog\"] = 0 -- off\nCmdOnOffList[\"/a\"] = 1;\nCmdOnOffList[\"/b\"] = x\n"
       "CmdOnOffList[\"/c\"] = -1\n",
       {},
       {}},
      {"empty keys and missing brackets are not assignments",
       "OptionInfoList[\"\"] = 1\nOptionInfoList[\"A\" ] = 1\nOptionInfoList[A] = 1\n"
       "OptionInfoList[\"B\"] 1\n",
       {},
       {}},
      {"a key may hold any byte but the quote, line breaks included",
       "OptionInfoList[\"a]b\nc\xff\"] = 5\n",
       {{"a]b\nc\xff", "5"}},
       {}},
      {"a key left open does not hide the assignment on the next line",
       "OptionInfoList[\"x\nOptionInfoList[\"B\"] = 2\n",
       {{"B", "2"}},
       {}},
      {"only whitespace after the = at the end of the text: one whitespace byte is the value",
       "OptionInfoList[\"A\"] = \t\n\n",
       {{"A", "\t"}},
       {}},
      {"nothing but line breaks after the = at the end of the text: no value",
       "OptionInfoList[\"A\"] =\n\n",
       {},
       {}},
      {"the tables do not mix",
       "CmdOnOffList[\"WIDTH\"] = 1\nOptionInfoList[\"/zoom\"] = 0\n",
       {{"/zoom", "0"}},
       {{"WIDTH", true}}},
  };
  // A value needs at least one byte that is not a line break. For = \t\n\n, the whitespace before
  // the value backs off until the tab is left as the value; =\n\n leaves nothing, so that line is
  // dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tables tables = readTables(c.text);
    EXPECT_EQ(sorted(tables.settings), c.settings);
    EXPECT_EQ(sorted(tables.switches), c.switches);
  }
}

TEST(OptionsFileRead, MatchSpansCoverTrailingBlankLines) {
  // The greedy trailing whitespace reaches the last line break before the next content, so
  // the search goes on from there and still finds the next line.
  const std::string text = "OptionInfoList[\"A\"] = 1 \n\n \nOptionInfoList[\"B\"] = 2";
  // The first span runs from 0 through the trailing whitespace and stops right before the LF that
  // precedes the B line, because $ must sit before an LF. The search resumes at that LF, so the B
  // line still starts a line.
  auto found = findSettings(text);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].begin, 0u);
  EXPECT_EQ(found[0].end, text.find(" \nOptionInfoList[\"B\"]") + 1);
  EXPECT_EQ(found[1].value, "2");
  // The last assignment has no line break, so its span ends at the end of the text.
  EXPECT_EQ(found[1].end, text.size());
}

// Only a column-0 WIDTH line counts, and its value must begin with 1 to 9 straight after the
// whitespace, so a leading quote or minus sign fails. One such line is enough, even after a line
// holding 0.
TEST(OptionsFileRead, UsableWidthNeedsAFirstColumnWidthStartingWithOneToNine) {
  const std::pair<const char*, bool> cases[] = {
      {"OptionInfoList[\"WIDTH\"] = 1024\r\n", true},
      {"OptionInfoList[\"WIDTH\"]=\n\n9x", true},
      {"OptionInfoList[\"WIDTH\"] = 0\r\n", false},
      {"OptionInfoList[\"WIDTH\"] = \"1024\"\r\n", false},
      {"OptionInfoList[\"WIDTH\"] = -1\r\n", false},
      {"  OptionInfoList[\"WIDTH\"] = 1024\r\n", false},
      {"OptionInfoList[\"OLD_WIDTH\"] = 1024\r\n", false},
      {"OptionInfoList[\"WIDTH\"] = 0\nOptionInfoList[\"WIDTH\"] = 5\n", true},
      {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(hasUsableWidth(text), expected) << text;
}

}  // namespace
}  // namespace ql::luafile
