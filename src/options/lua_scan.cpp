// The scanners behind the options file's line patterns (see lua_file.hpp for the rules).
#include <string>

#include "options/lua_file.hpp"

namespace ql::luafile {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skipSpace(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isSpace(text[pos])) ++pos;
  return pos;
}

bool hasAt(std::string_view text, std::size_t pos, std::string_view literal) {
  return pos <= text.size() && text.substr(pos).starts_with(literal);
}

// The first position at or after `from` where ^ holds, or npos.
std::size_t nextLineStart(std::string_view text, std::size_t from) {
  if (from > text.size()) return npos;
  if (from == 0 || text[from - 1] == '\n') return from;
  std::size_t lf = text.find('\n', from);
  return lf == npos ? npos : lf + 1;
}

// Where a greedy `\s*$` that starts at `from` ends: the end of the text when only whitespace
// follows, otherwise the last LF inside the whitespace run (npos when the run holds none).
std::size_t endOfTrailingSpace(std::string_view text, std::size_t from) {
  std::size_t run = skipSpace(text, from);
  if (run == text.size()) return run;
  std::size_t lf = text.substr(0, run).rfind('\n');
  return (lf == npos || lf < from) ? npos : lf;
}

// `<literal>\s*=` at `pos`; the position after the `=`, or npos.
std::size_t matchLiteralHead(std::string_view text, std::size_t pos, std::string_view literal) {
  if (!hasAt(text, pos, literal)) return npos;
  std::size_t eq = skipSpace(text, pos + literal.size());
  return (eq < text.size() && text[eq] == '=') ? eq + 1 : npos;
}

// `<table>\["([^"]+)"\]\s*=` at a line start.
struct Head {
  enum { Matched, Failed, Exhausted } status;
  std::string_view key;
  std::size_t afterEquals = 0;
  // Where the search goes on when this line start fails, in the head or after it.
  std::size_t retry = 0;
};

Head matchHead(std::string_view text, std::size_t pos, std::string_view table) {
  if (!hasAt(text, pos, table) || !hasAt(text, pos + table.size(), "[\""))
    return {Head::Failed, {}, 0, pos + 1};
  const std::size_t keyBegin = pos + table.size() + 2;
  // [^"]+ runs to the next quote, across line breaks. With no quote left, no later line can
  // match either. A later line start whose key also begins before this quote reaches the
  // same quote and fails just as this one does, so a failure goes on at the one later line
  // start that could differ: the one whose own `["` ends in this quote.
  const std::size_t quote = text.find('"', keyBegin);
  if (quote == npos) return {Head::Exhausted, {}, 0, 0};
  const std::size_t retry = quote - table.size() - 1;
  if (quote == keyBegin || !hasAt(text, quote, "\"]")) return {Head::Failed, {}, 0, retry};
  const std::size_t eq = skipSpace(text, quote + 2);
  if (eq == text.size() || text[eq] != '=') return {Head::Failed, {}, 0, retry};
  return {Head::Matched, text.substr(keyBegin, quote - keyBegin), eq + 1, retry};
}

// Runs `tail` at every line start where the table's head matches, leftmost first and without
// overlap. `tail` sets the value and returns the end of the whole match, or npos when the
// rest does not match.
template <class Tail>
std::vector<Assignment> scan(std::string_view text, std::string_view table, Tail tail) {
  std::vector<Assignment> found;
  std::size_t pos = 0;
  for (std::size_t start; (start = nextLineStart(text, pos)) != npos;) {
    Head head = matchHead(text, start, table);
    if (head.status == Head::Exhausted) break;
    if (head.status == Head::Failed) {
      pos = head.retry;
      continue;
    }
    Assignment a{start, 0, head.key, {}};
    a.end = tail(head.afterEquals, a.value);
    if (a.end == npos) {
      pos = head.retry;
      continue;
    }
    found.push_back(a);
    pos = a.end;
  }
  return found;
}

}  // namespace

std::vector<Assignment> findSettings(std::string_view text) {
  // \s*(.+?)\s*$
  return scan(text, kSettingsTable, [text](std::size_t from, std::string_view& value) {
    const std::size_t first = skipSpace(text, from);
    if (first == text.size()) {
      // Only whitespace is left: the greedy \s* gives back just enough for the
      // value's one character, the last one that is not LF.
      std::size_t last = text.size();
      while (last > from && text[last - 1] == '\n') --last;
      if (last == from) return npos;
      value = text.substr(last - 1, 1);
      return text.size();
    }
    // The value is the rest of that line without its trailing whitespace.
    std::size_t lineEnd = text.find('\n', first);
    if (lineEnd == npos) lineEnd = text.size();
    std::size_t valueEnd = lineEnd;
    while (isSpace(text[valueEnd - 1])) --valueEnd;  // stops at `first`
    value = text.substr(first, valueEnd - first);
    return endOfTrailingSpace(text, valueEnd);
  });
}

std::vector<Assignment> findSwitches(std::string_view text) {
  // \s*(\d+)\s*$
  return scan(text, kSwitchesTable, [text](std::size_t from, std::string_view& value) {
    const std::size_t first = skipSpace(text, from);
    std::size_t digitsEnd = first;
    while (digitsEnd < text.size() && isDigit(text[digitsEnd])) ++digitsEnd;
    if (digitsEnd == first) return npos;
    value = text.substr(first, digitsEnd - first);
    return endOfTrailingSpace(text, digitsEnd);
  });
}

std::vector<std::pair<std::size_t, std::size_t>> findKeyLines(std::string_view text,
                                                              std::string_view table,
                                                              std::string_view key) {
  const std::string literal = std::string(table) + "[\"" + std::string(key) + "\"]";
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t start = 0; (start = nextLineStart(text, start)) != npos;) {
    std::size_t after = matchLiteralHead(text, start, literal);
    if (after == npos) {
      ++start;
      continue;
    }
    std::size_t lineEnd = text.find('\n', after);  // .*$
    if (lineEnd == npos) lineEnd = text.size();
    found.emplace_back(start, lineEnd);
    start = lineEnd;
  }
  return found;
}

bool hasUsableWidth(std::string_view text) {
  constexpr std::string_view literal = "OptionInfoList[\"WIDTH\"]";
  for (std::size_t start = 0; (start = nextLineStart(text, start)) != npos; ++start) {
    std::size_t after = matchLiteralHead(text, start, literal);
    if (after == npos) continue;
    std::size_t first = skipSpace(text, after);
    if (first < text.size() && text[first] >= '1' && text[first] <= '9') return true;
  }
  return false;
}

Tables readTables(std::string_view text) {
  Tables tables;
  for (const Assignment& a : findSettings(text)) {
    std::string_view value = a.value;
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    tables.settings.insert_or_assign(std::string(a.key), std::string(value));
  }
  for (const Assignment& a : findSwitches(text))
    tables.switches.insert_or_assign(std::string(a.key), a.value != "0");
  return tables;
}

}  // namespace ql::luafile
