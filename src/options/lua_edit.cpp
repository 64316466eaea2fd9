// Key editing of the options file and the reads and writes around it.
#include "options/lua_file.hpp"
#include "platform/fs.hpp"

namespace ql::luafile {
namespace {

// Drops a CR only when LF follows, so a lone CR stays; "a\r\r\nb" becomes "a\r\nb".
std::string crlfToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

// Every LF gets a CR before it, so text must be LF-only first or CR LF would turn into CR CR LF;
// the reserve allows one line end per 16 bytes.
std::string lfToCrlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Keys are applied one after another, each to the text the previous key produced.
std::string setLuaKeys(std::string_view text, std::string_view table, const Values& values) {
  std::string current(text);
  for (const auto& [key, value] : values) {
    const std::string line = std::string(table) + "[\"" + key + "\"] = " + value;
    const auto spans = findKeyLines(current, table, key);
    if (spans.empty()) {
      // A file whose last line has no LF gets one first, so the appended line starts its own line.
      if (!current.empty() && current.back() != '\n') current.push_back('\n');
      current.append(line).push_back('\n');
      continue;
    }
    std::string next;
    next.reserve(current.size() + spans.size() * line.size());
    std::size_t copied = 0;
    // Each span covers a line up to but not including its LF, so only line contents are swapped
    // and the line breaks stay.
    for (const auto& [begin, end] : spans) {
      next.append(current, copied, begin - copied).append(line);
      copied = end;
    }
    next.append(current, copied);
    current = std::move(next);
  }
  return current;
}

std::optional<std::string> plainRead(const std::string& path) {
  auto text = platform::readFile(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

Status fullSave(const std::string& path, const Values& settings, const Values& switches) {
  // Converts to LF because setLuaKeys expects it; a missing file gives empty text, so every line
  // is appended.
  std::string text = crlfToLf(plainRead(path).value_or(""));
  // Settings are applied before switches; each call only touches its own table's lines.
  text = setLuaKeys(setLuaKeys(text, kSettingsTable, settings), kSwitchesTable, switches);
  // The parent folder is created first; its failure Status is returned and nothing is written.
  if (auto made = platform::makeDirs(platform::parentPath(path)); !made) return made;
  // Never rewrite the player's file in place: a full disk or a crash part way must leave
  // the old file or the new one, not half of one.
  return platform::writeFileReplacing(path, lfToCrlf(text));
}

bool updateSwitches(const std::string& path, const Values& switches) {
  auto text = plainRead(path);
  // A file without the switch table text is left untouched and false is returned.
  if (!text || text->find(kSwitchesTable) == std::string::npos) return false;
  std::string edited = lfToCrlf(setLuaKeys(crlfToLf(*text), kSwitchesTable, switches));
  return platform::writeFileReplacing(path, edited).has_value();
}

}  // namespace ql::luafile
