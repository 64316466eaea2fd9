// The game's options file: Lua table assignments that the launcher never evaluates. It
// recognises two kinds of line with fixed patterns and edits the file line by line, so every
// line it does not set keeps its bytes and its place.
//
// The patterns are matched by small dedicated scanners over the raw bytes (one byte is one
// character; no line-end conversion first). They behave exactly like these RE2 patterns with
// leftmost-first matching:
//   settings:  (?m)^OptionInfoList\["([^"]+)"\]\s*=\s*(.+?)\s*$
//   switches:  (?m)^CmdOnOffList\["([^"]+)"\]\s*=\s*(\d+)\s*$
//   key lines: (?m)^<table>\["<key>"\]\s*=.*$        (table and key taken literally)
//   usable width: (?m)^OptionInfoList\["WIDTH"\]\s*=\s*[1-9]
// That is: ^ is the start of the text or right after LF, $ the end of the text or right
// before LF (CR is not a line boundary); \s is space, tab, LF, form feed and CR; \d is 0-9;
// . is any byte but LF; [^"] any byte but the double quote, LF included. Because \s takes
// line breaks, a line ending right after its `=` takes its value from the next line that
// holds something other than whitespace.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace ql::luafile {

inline constexpr std::string_view kSettingsTable = "OptionInfoList";
inline constexpr std::string_view kSwitchesTable = "CmdOnOffList";

// One recognised assignment: the bytes [begin, end) that its pattern covers, and the key and
// value groups (views into the scanned text).
struct Assignment {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view key;
  std::string_view value;
};

// Every non-overlapping match in order from the start of the text.
std::vector<Assignment> findSettings(std::string_view text);
std::vector<Assignment> findSwitches(std::string_view text);
// The spans [begin, end) that the key-line pattern of `table` and `key` covers.
std::vector<std::pair<std::size_t, std::size_t>> findKeyLines(std::string_view text,
                                                              std::string_view table,
                                                              std::string_view key);
// Whether the text holds a first-column WIDTH setting whose value begins with 1 to 9.
bool hasUsableWidth(std::string_view text);

// What a plain read of the file yields. Lines are taken in file order: the last one wins.
struct Tables {
  // Values with every leading and trailing double quote removed.
  std::unordered_map<std::string, std::string> settings;
  // Off exactly when the digits are the single "0".
  std::unordered_map<std::string, bool> switches;
};
Tables readTables(std::string_view text);

// Keys in ascending byte order, the order in which they are applied.
using Values = std::map<std::string, std::string>;

// Replaces every key line of each key by `<table>["<key>"] = <value>` (the value written
// literally), or appends that line when the key has none. Other bytes stay as they are.
// Expects LF line ends.
std::string setLuaKeys(std::string_view text, std::string_view table, const Values& values);

// The whole file, or nullopt when it cannot be read (the file then has no settings).
std::optional<std::string> plainRead(const std::string& path);

// Sets the named settings and the switches, creating the file and its folder when needed,
// and writes the whole file with CR LF line ends through a temporary sibling and a rename.
Status fullSave(const std::string& path, const Values& settings, const Values& switches);

// Sets switches in an existing file that already holds a switch table. True when the file
// was rewritten; false when it could not be read, holds no "CmdOnOffList" text, or could not
// be written (then it is left as it was).
bool updateSwitches(const std::string& path, const Values& switches);

}  // namespace ql::luafile
