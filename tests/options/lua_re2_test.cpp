// The options file's scanners against RE2 running the same patterns, on generated files.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "options/lua_file.hpp"

namespace ql::luafile {
namespace {

// One match, as begin and end offsets into the text plus the two captured groups. The defaulted ==
// lets whole vectors be compared with ASSERT_EQ, and operator<< makes gtest print keys and values
// with their escapes on failure.
struct Found {
  std::size_t begin, end;
  std::string key, value;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << "[" << f.begin << "," << f.end << ") key=" << testing::PrintToString(f.key)
              << " value=" << testing::PrintToString(f.value);
  }
};

// Latin-1 makes RE2 match byte by byte, so text that is not valid UTF-8 still matches. With
// log_errors off, an invalid pattern shows only through ok().
RE2::Options reOptions(bool latin1) {
  RE2::Options options;
  if (latin1) options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

// Collects every non-overlapping match from left to right, with each search starting where the
// previous match ended. groups[0] is the whole match, and its offset comes from the pointer
// distance into text.
std::vector<Found> re2All(const RE2& re, const std::string& text) {
  std::vector<Found> found;
  re2::StringPiece groups[3];
  std::size_t pos = 0;
  while (pos <= text.size() && re.Match(text, pos, text.size(), RE2::UNANCHORED, groups, 3)) {
    std::size_t begin = groups[0].data() - text.data();
    found.push_back(
        {begin, begin + groups[0].size(), std::string(groups[1]), std::string(groups[2])});
    pos = found.back().end;
  }
  return found;
}

// Copies the scanner's results into Found so they compare against the RE2 results field by field.
std::vector<Found> ours(const std::vector<Assignment>& matches) {
  std::vector<Found> found;
  for (const auto& m : matches)
    found.push_back({m.begin, m.end, std::string(m.key), std::string(m.value)});
  return found;
}

// The edit as RE2 does it: literal key in the pattern, literal replacement text.
std::string re2SetLuaKeys(std::string text, const std::string& table, const Values& values) {
  // Each key, in Values order, rewrites the text left by the keys before it. QuoteMeta makes the
  // key literal; \s* can cross line breaks, and .* stops at the next line break without consuming
  // it.
  for (const auto& [key, value] : values) {
    RE2 re("(?m)^" + RE2::QuoteMeta(table + "[\"" + key + "\"]") + "\\s*=.*$", reOptions(true));
    EXPECT_TRUE(re.ok()) << re.error();
    const std::string line = table + "[\"" + key + "\"] = " + value;
    if (RE2::PartialMatch(text, re)) {
      std::string rewrite;
      for (char ch : line) {
        // RE2 rewrite strings treat a backslash as an escape, so each one is doubled to be written
        // literally; $ needs no escaping.
        if (ch == '\\') rewrite.push_back('\\');
        rewrite.push_back(ch);
      }
      RE2::GlobalReplace(&text, re, rewrite);
    } else {
      // Append path: a last line without a line break gets one first, so the new line starts on a
      // line of its own.
      if (!text.empty() && text.back() != '\n') text.push_back('\n');
      text += line + "\n";
    }
  }
  return text;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool validUtf8(const std::string& text) {
  // Walks one encoded character at a time. extra is the number of continuation bytes the lead byte
  // announces, or -1 for a byte that cannot lead; the length check rejects a character cut off by
  // the end of the text.
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) return false;
    // 0x3F >> extra keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    std::uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin rejects overlong forms: the pair 0xC0 0x80 decodes to 0, below the two-byte minimum of
    // 0x80, so it fails.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Files made of the pieces that the patterns care about, in random order and spacing.
class FileMaker {
 public:
  // The same seed always yields the same sequence, so the seed printed by SCOPED_TRACE is enough
  // to rebuild a failing file.
  explicit FileMaker(std::uint64_t seed) : rng_(seed) {}

  // Makes zero to thirteen lines; every line but the last gets a line end, and the last gets one
  // two times in three.
  std::string file() {
    std::string text;
    const int lines = pick(14);
    for (int i = 0; i < lines; ++i) {
      text += line();
      if (i + 1 < lines || pick(3) != 0) text += one(kLineEnds);
    }
    return text;
  }

  // Makes one to four entries, with keys taken from kCommon two times in three so they often hit
  // lines that exist; a repeated key just overwrites the earlier value.
  Values values() {
    Values values;
    for (int i = 1 + pick(4); i > 0; --i)
      values[pick(3) ? one(kCommon) : one(kKeys)] = one(kValues);
    return values;
  }

  std::string table() { return pick(2) ? "OptionInfoList" : "CmdOnOffList"; }

 private:
  // Each real table name appears twice, so together they make up half the picks; the rest differ
  // from them by case, by a missing or extra letter, or entirely.
  static inline const std::vector<std::string> kTables{
      "OptionInfoList", "CmdOnOffList",  "OptionInfoList", "CmdOnOffList",
      "optioninfolist", "OptionInfoLis", "CmdOnOffListX",  "Other"};
  // Keys with regex metacharacters, line breaks, bytes outside ASCII, a trailing space and an
  // embedded NUL check that the scanners treat keys literally.
  static inline const std::vector<std::string> kKeys{"WIDTH",
                                                     "HEIGHT",
                                                     "/zoom",
                                                     "/fog",
                                                     "OLD_WIDTH",
                                                     "a.b",
                                                     "(x|y)*",
                                                     "$1",
                                                     "\\d+",
                                                     "^k$",
                                                     "k\xff",
                                                     "\xc3\xa9",
                                                     "a\nb",
                                                     "x]y",
                                                     "[",
                                                     "?",
                                                     "a\rb",
                                                     "WIDTH ",
                                                     std::string("n\0l", 3)};
  // The empty string appears twice so that tight spacing is common; the other entries include line
  // breaks, which can move the = or the value onto a later line.
  static inline const std::vector<std::string> kSpace{"",   "",   " ",  "  ",  "\t",   "\r",
                                                      "\f", "\v", "\n", " \n", "\r\n", "\n\n "};
  static inline const std::vector<std::string> kValues{
      "1",     "0",        "00",       "1280",   "-5",
      "1.5e3", "\"1024\"", "800;",     "1 -- c", "",
      "x y",   "9x",       "\xff\xfe", "\xe9t",  "$&",
      "\\1",   "0x1p3",    "\"",       "a\"b",   "OptionInfoList[\"WIDTH\"] = 2"};
  static inline const std::vector<std::string> kCommon{"WIDTH", "/zoom", "/fog", "1",
                                                       "0",     "00",    "1280"};
  static inline const std::vector<std::string> kLineEnds{"\n", "\n", "\r\n", "\r\n", "\r", "\n\n"};
  static inline const std::vector<std::string> kPrefixes{"", "", "", "", " ", "\t", "--", "\xef"};

  // Reduces the 64-bit draw modulo n; n must be positive.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  const std::string& one(const std::vector<std::string>& from) { return from[pick(from.size())]; }

  // Two lines in three are assignments, one in six are random bytes and one in six are whitespace.
  std::string line() {
    switch (pick(6)) {
      case 0: {  // bytes that the patterns give meaning to, and some they do not
        static const std::string alphabet = "\"[]=09 \t\r\f\vOCa-;\x80\xff\xc3";
        std::string s;
        for (int n = pick(12); n > 0; --n) s.push_back(alphabet[pick(alphabet.size())]);
        return s;
      }
      case 1:
        return one(kSpace);
      default: {  // an assignment, sometimes broken
        // Each piece is usually well formed: a prefix appears one time in three, a wrong bracket
        // or quote one time in eight on each side, and a missing = one time in eight.
        std::string s = (pick(3) ? "" : one(kPrefixes)) + one(kTables);
        s += pick(8) ? "[\"" : one({"[", "[\"\"", "(\""});
        s += pick(2) ? one(kKeys) : one(kCommon);
        s += pick(8) ? "\"]" : one({"\"", "]", "\" ]"});
        s += one(kSpace);
        if (pick(8)) s += "=";
        s += one(kSpace) + (pick(2) ? one(kValues) : one(kCommon)) + one(kSpace);
        return s;
      }
    }
  }

  std::mt19937_64 rng_;
};

// The number of generated files per test; the coverage thresholds below are fractions of it.
constexpr int kFiles = 4000;

TEST(OptionsFileScannersAgainstRe2, ReadingPatterns) {
  // These are the patterns the scanners must reproduce. Settings capture a lazy value between
  // optional whitespace, switches accept digits only, and the width check needs a digit from 1 to
  // 9 right after the = and its whitespace.
  const char* settings = "(?m)^OptionInfoList\\[\"([^\"]+)\"\\]\\s*=\\s*(.+?)\\s*$";
  const char* switches = "(?m)^CmdOnOffList\\[\"([^\"]+)\"\\]\\s*=\\s*(\\d+)\\s*$";
  const char* width = "(?m)^OptionInfoList\\[\"WIDTH\"\\]\\s*=\\s*[1-9]";
  const RE2 settingsBytes(settings, reOptions(true)), switchesBytes(switches, reOptions(true)),
      widthBytes(width, reOptions(true));
  // The UTF-8 variants are compared only on valid UTF-8 text, showing that byte-wise and
  // character-wise matching agree there.
  const RE2 settingsUtf8(settings, reOptions(false)), switchesUtf8(switches, reOptions(false));
  ASSERT_TRUE(settingsBytes.ok() && switchesBytes.ok() && widthBytes.ok());

  int withSettings = 0, withSwitches = 0, withWidth = 0, utf8Files = 0;
  for (int seed = 0; seed < kFiles; ++seed) {
    const std::string text = FileMaker(seed).file();
    SCOPED_TRACE(testing::Message() << "seed " << seed << ": " << testing::PrintToString(text));
    const auto expectSettings = re2All(settingsBytes, text);
    const auto expectSwitches = re2All(switchesBytes, text);
    ASSERT_EQ(ours(findSettings(text)), expectSettings);
    ASSERT_EQ(ours(findSwitches(text)), expectSwitches);
    const bool usableWidth = RE2::PartialMatch(text, widthBytes);
    ASSERT_EQ(hasUsableWidth(text), usableWidth);
    if (validUtf8(text)) {
      ++utf8Files;
      ASSERT_EQ(re2All(settingsUtf8, text), expectSettings);
      ASSERT_EQ(re2All(switchesUtf8, text), expectSwitches);
    }
    withSettings += !expectSettings.empty();
    withSwitches += !expectSwitches.empty();
    withWidth += usableWidth;
  }
  // The generator must keep producing files that exercise each pattern.
  EXPECT_GT(withSettings, kFiles / 4);
  EXPECT_GT(withSwitches, kFiles / 10);
  EXPECT_GT(withWidth, kFiles / 50);
  EXPECT_GT(utf8Files, kFiles / 10);
}

TEST(OptionsFileScannersAgainstRe2, KeyEditing) {
  int changed = 0;
  for (int seed = 0; seed < kFiles; ++seed) {
    // Seeds offset by 1'000'000 give files unrelated to those of the reading test.
    FileMaker maker(1'000'000 + seed);
    const std::string text = maker.file();
    const std::string table = maker.table();
    const Values values = maker.values();
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << " table " << table << ": " << testing::PrintToString(text));
    // expected is the edit as RE2 performs it, and setLuaKeys must produce the same bytes.
    const std::string expected = re2SetLuaKeys(text, table, values);
    ASSERT_EQ(setLuaKeys(text, table, values), expected);
    // Count edits that replaced lines, not only appends.
    changed += !text.empty() && !expected.starts_with(text);
  }
  // More than 200 of the 4000 edits must have replaced existing lines: the text was non-empty and
  // expected no longer starts with it, which appending alone cannot cause.
  EXPECT_GT(changed, kFiles / 20);
}

}  // namespace
}  // namespace ql::luafile
