/*
 * Tests the helpers that build the verify report: joining its lines, telling hashed base files
 * from others, reading screen settings out of an options file, spotting special characters in a
 * folder path, formatting the timestamp, building the screen and base-file lines, and throttling
 * progress reports. Most tests are tables of cases, each checked in a loop with the case streamed
 * into the failure message so a failing row can be found. When QL_COMPARE_WITH_RE2 is defined, two
 * of the scanners are also checked against RE2 patterns on many random texts drawn from a fixed
 * seed, so any disagreement comes with the exact text that shows it.
 */
#include "verify/report.hpp"

#include <gtest/gtest.h>
#ifdef QL_COMPARE_WITH_RE2
#include <re2/re2.h>
#endif

#include <random>
#include <string>
#include <vector>

namespace ql::verify {
namespace {

// An empty report gives an empty text. An empty line added in the middle still gets its own CR LF
// pair, so the text ends up as uno, two CR LF pairs, then the indented tres.
TEST(Report, JoinsLinesWithCrLfAndNoBreakAfterTheLast) {
  Report report;
  EXPECT_EQ(report.text(), "");
  report.add("uno");
  EXPECT_EQ(report.text(), "uno");
  report.add("");
  report.add("  tres");
  EXPECT_EQ(report.text(), "uno\r\n\r\n  tres");
}

// Random texts built from pieces that make the patterns match, almost match, or fail late.
[[maybe_unused]] std::string randomText(std::mt19937& rng, const std::vector<std::string>& pieces,
                                        int maxPieces) {
  // count can be zero, so the empty text is one of the inputs. pieces must not be empty, because
  // pieces.size() - 1 would wrap around to the largest size_t.
  std::uniform_int_distribution<int> count(0, maxPieces);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string text;
  // The pieces are joined with no separator, so a match can span several of them, as mp followed
  // by 3 forms mp3.
  for (int n = count(rng); n > 0; --n) text += pieces[pick(rng)];
  return text;
}

// Only the extension at the very end of the text decides the result, compared without regard to
// case. A byte that is not UTF-8 before the name, as in the .dll case, does not stop the match,
// and the empty path is not hashed.
TEST(HashedBaseFile, Cases) {
  struct Case {
    const char* path;
    bool hashed;
  };
  const Case cases[] = {
      {"data.grf", true},          {"data.GRF", true},
      {"sub/dir/Music.Mp3", true}, {"x.m3d", true},
      {"readme.txt", false},       {"grf", false},  // no dot
      {"data.grf.txt", false},                      // the extension must end the path
      {"data.grf\n", false},                        // "$" is the end of the text, not a line end
      {"data.grfx", false},        {"data.bi\xE2\x84\xAA", true},  // KELVIN SIGN folds to k
      {"data.a\xC5\xBFi", true},                                   // LONG S folds to s
      {"data.\xC4\xB1ni", false},                                  // dotless i does not fold to i
      {"\xFF.dll", true},          {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHashedBaseFile(c.path), c.hashed) << c.path;
}

#ifdef QL_COMPARE_WITH_RE2
// With (?i), RE2 folds case by Unicode rules. Without multi-line mode, $ matches only at the very
// end of the text. PartialMatch is used because the pattern is not anchored at the start.
TEST(HashedBaseFile, AgreesWithTheRegularExpression) {
  const RE2 pattern("(?i)\\.(grf|gpf|dll|exe|asi|flt|mp3|wav|bik|ttf|m3d|mix|bin)$");
  ASSERT_TRUE(pattern.ok());
  // Some pieces are lone bytes and halves of a multi-byte sequence, so the random texts also hold
  // invalid UTF-8. "/" and "\n" check that only the end of the whole text counts.
  const std::vector<std::string> pieces = {".",        "g",
                                           "R",        "f",
                                           "gpf",      "DLL",
                                           "e",        "X",
                                           "asi",      "flT",
                                           "mp",       "3",
                                           "w",        "a",
                                           "v",        "bik",
                                           "tt",       "M3d",
                                           "mix",      "bin",
                                           "n",        "\xE2\x84\xAA",
                                           "\xC5\xBF", "\xFF",
                                           "/",        "k",
                                           "s",        "i",
                                           "\xC4\xB1", "\n",
                                           "\xE2\x84", "\xAA"};
  // A fixed seed makes any failing text reproducible. ASSERT stops at the first disagreement, so
  // the log shows a single text.
  std::mt19937 rng(2606);
  for (int i = 0; i < 200000; ++i) {
    std::string path = randomText(rng, pieces, 8);
    ASSERT_EQ(isHashedBaseFile(path), RE2::PartialMatch(path, pattern)) << path;
  }
}

#endif

// The cases show the rule: the first key followed by "=" counts, with any whitespace, line breaks
// included, on both sides of the "=". The value is the run of non-space characters after that,
// even when it sits on a later line or ends in ";". An occurrence followed by something other than
// "=" is skipped, and the search goes on to a later occurrence.
TEST(ScreenSetting, Cases) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"OptionInfoList[\"WIDTH\"] = 1280\r\n", "WIDTH", "1280"},
      {"OptionInfoList[\"WIDTH\"]=800", "WIDTH", "800"},
      {"  x = OptionInfoList[\"WIDTH\"] = 5 -- not anchored", "WIDTH", "5"},
      {"OptionInfoList[\"WIDTH\"] =\r\n\r\n  1024;\r\n", "WIDTH", "1024;"},  // next line
      {"OptionInfoList[\"WIDTH\"] = \r\nOptionInfoList[\"HEIGHT\"] = 768", "WIDTH",
       "OptionInfoList[\"HEIGHT\"]"},
      {"OptionInfoList[\"WIDTH\"] = 1\nOptionInfoList[\"WIDTH\"] = 2", "WIDTH", "1"},  // first
      {"OptionInfoList[\"WIDTH\"] = \r\n  ", "WIDTH", std::nullopt},  // no value at all
      {"OptionInfoList[\"WIDTH\"] ~ 1\nOptionInfoList[\"WIDTH\"] = 2", "WIDTH", "2"},
      {"OptionInfoList[\"width\"] = 1", "WIDTH", std::nullopt},  // the key's case counts
      {"OptionInfoList[\"WIDTH\"] = \v1", "WIDTH", "\v1"},       // vertical tab is no space
      {"OptionInfoList[\"ISFULLSCREENMODE\"] = 1", "WIDTH", std::nullopt},
      {"", "HEIGHT", std::nullopt},
  };
  for (const auto& c : cases) {
    auto value = screenSetting(c.text, c.key);
    // screenSetting returns something that tests as a bool and can be dereferenced to build a
    // string. It is turned into an optional string so it can be compared with the expected value.
    EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.value) << c.text;
  }
}

#ifdef QL_COMPARE_WITH_RE2
// The scanner against `OptionInfoList\["KEY"\]\s*=\s*(\S+)` with the given RE2 options.
void compareScreenSetting(const RE2::Options& options, const std::vector<std::string>& pieces,
                          unsigned seed) {
  // The key is fixed to WIDTH, and the pieces can only form that key or HEIGHT.
  const RE2 pattern("OptionInfoList\\[\"WIDTH\"\\]\\s*=\\s*(\\S+)", options);
  ASSERT_TRUE(pattern.ok());
  std::mt19937 rng(seed);
  for (int i = 0; i < 100000; ++i) {
    std::string text = randomText(rng, pieces, 10);
    std::string captured;
    // PartialMatch takes the leftmost match and stores its first group, which is the value the
    // scanner has to return.
    bool matched = RE2::PartialMatch(text, pattern, &captured);
    auto value = screenSetting(text, "WIDTH");
    ASSERT_EQ(value.has_value(), matched) << text;
    if (matched) {
      ASSERT_EQ(std::string(*value), captured) << text;
    }
  }
}

// The key is also offered in parts, so it can be put together or broken up at random. The
// whitespace pieces include \f and \v, and two two-byte UTF-8 sequences are added, so the
// scanner's idea of whitespace must agree with RE2's \s on each of them.
const std::vector<std::string> kSettingPieces = {"OptionInfoList[\"WIDTH\"]",
                                                 "OptionInfoList[\"",
                                                 "WIDTH",
                                                 "\"]",
                                                 "=",
                                                 " ",
                                                 "\t",
                                                 "\r\n",
                                                 "\n",
                                                 "\f",
                                                 "\v",
                                                 "1280",
                                                 "x",
                                                 ";",
                                                 "OptionInfoList[\"HEIGHT\"]",
                                                 "\xC3\xB1",
                                                 "\xC2\xA0"};

TEST(ScreenSetting, AgreesWithTheRegularExpressionOnUtf8Text) {
  // The default RE2 options read the text as UTF-8.
  compareScreenSetting(RE2::Options(), kSettingPieces, 41);
}

// A byte that is not part of UTF-8 counts as one character other than whitespace, as if the
// text were read byte by byte.
TEST(ScreenSetting, AgreesWithTheRegularExpressionOnAnyBytes) {
  // A lone lead byte, lone continuation bytes and 0xFF are added, so the texts hold sequences that
  // are not valid UTF-8. Latin-1 encoding makes RE2 treat each byte as one character.
  auto pieces = kSettingPieces;
  pieces.insert(pieces.end(), {"\xFF", "\xC3", "\x85", "\xA0"});
  RE2::Options latin1;
  latin1.set_encoding(RE2::Options::EncodingLatin1);
  compareScreenSetting(latin1, pieces, 42);
}

#endif

// The rule goes by byte value: DEL and any byte above it count as special, whether or not it
// belongs to valid UTF-8. ASCII punctuation, spaces and lower control bytes do not.
TEST(SpecialCharacter, Cases) {
  struct Case {
    const char* path;
    bool special;
  };
  const Case cases[] = {
      {"C:\\Juegos\\Quillmoor", false},
      {"/home/user/Games/Quillmoor 2 (copia) ~!@#$%^&*_+-=[]{};',.", false},
      {"C:\\Juegos\\A\xC3\xB1o\\Quillmoor", true},  // Año
      {"C:\\Quillmoor\x7F", true},                  // DEL
      {"C:\\Quillmoor\t\x01", false},               // control characters below 32
      {"C:\\Quill\xFFmoor", true},                  // not UTF-8
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasSpecialCharacter(c.path), c.special) << c.path;
}

// Each field is zero-padded to its width: four digits for the year and two for the others, so 987
// becomes 0987 and 0 becomes 00.
TEST(ReportTimestamp, PadsEveryField) {
  EXPECT_EQ(reportTimestamp({2026, 10, 10, 3, 49}), "2026-10-10 03:49");
  EXPECT_EQ(reportTimestamp({987, 1, 2, 0, 0}), "0987-01-02 00:00");
  EXPECT_EQ(reportTimestamp({2025, 12, 31, 23, 59}), "2025-12-31 23:59");
}

// Each value is shown as its raw text, or "?" when it is missing. Full screen is reported only
// when the mode's value is exactly 1, so "1;" reads as windowed.
TEST(ScreenLines, Cases) {
  const std::string unconfigured =
      "Pantalla: sin configurar todavía. El lanzador la deja en modo ventana al apretar Jugar.";
  // The warning quotes the screen's size, not the configured one.
  auto warning = [](int w, int h) {
    return "  ATENCIÓN: ese tamaño no cabe en tu pantalla (" + std::to_string(w) + " x " +
           std::to_string(h) +
           "). El juego puede quedarse abierto sin mostrar ventana. En Opciones elige un tamaño "
           "menor y modo ventana.";
  };
  const std::string full =
      "OptionInfoList[\"ISFULLSCREENMODE\"] = 1\r\nOptionInfoList[\"WIDTH\"] = 1920\r\n"
      "OptionInfoList[\"HEIGHT\"] = 1080\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> options;
    platform::ScreenSize screen;
    std::vector<std::string> lines;
  };
  // A warning is added only when both screen sides are known (not 0) and the parsed width or
  // height is larger than the screen's. Parsing accepts a leading sign, so +1920 counts as 1920
  // and is wider than 800. "1080;", "1920.0" and a number too large to fit all count as 0, so they
  // never warn.
  const std::vector<Case> cases = {
      {"no options file", std::nullopt, {800, 600}, {unconfigured}},
      {"fits", full, {1920, 1080}, {"Pantalla: 1920 x 1080, pantalla completa"}},
      {"too wide",
       full,
       {1600, 1200},
       {"Pantalla: 1920 x 1080, pantalla completa", warning(1600, 1200)}},
      {"too low",
       full,
       {2560, 1000},
       {"Pantalla: 1920 x 1080, pantalla completa", warning(2560, 1000)}},
      {"screen unknown", full, {0, 0}, {"Pantalla: 1920 x 1080, pantalla completa"}},
      {"screen width unknown", full, {0, 600}, {"Pantalla: 1920 x 1080, pantalla completa"}},
      {"windowed",
       "OptionInfoList[\"ISFULLSCREENMODE\"] = 0\nOptionInfoList[\"WIDTH\"] = 1024\n"
       "OptionInfoList[\"HEIGHT\"] = 768\n",
       {1024, 768},
       {"Pantalla: 1024 x 768, ventana"}},
      {"mode not exactly 1",
       "OptionInfoList[\"ISFULLSCREENMODE\"] = 1;\n",
       {0, 0},
       {"Pantalla: ? x ?, ventana"}},
      {"empty file", "", {1280, 720}, {"Pantalla: ? x ?, ventana"}},
      // The missing width counts as 0, so only the height can still be too large.
      {"no width, height fits",
       "OptionInfoList[\"HEIGHT\"] = 720\n",
       {1280, 720},
       {"Pantalla: ? x 720, ventana"}},
      {"no width, height too large",
       "OptionInfoList[\"HEIGHT\"] = 900\n",
       {1280, 720},
       {"Pantalla: ? x 900, ventana", warning(1280, 720)}},
      // A value that is not a decimal integer counts as 0 too.
      {"not integers",
       "OptionInfoList[\"WIDTH\"] = 1920.0\nOptionInfoList[\"HEIGHT\"] = 1080;\n",
       {800, 600},
       {"Pantalla: 1920.0 x 1080;, ventana"}},
      {"signed integers",
       "OptionInfoList[\"WIDTH\"] = +1920\nOptionInfoList[\"HEIGHT\"] = -5\n",
       {800, 600},
       {"Pantalla: +1920 x -5, ventana", warning(800, 600)}},
      {"too large for any integer",
       "OptionInfoList[\"WIDTH\"] = 99999999999999999999\n",
       {800, 600},
       {"Pantalla: 99999999999999999999 x ?, ventana"}},
  };
  for (const auto& c : cases) EXPECT_EQ(screenLines(c.options, c.screen), c.lines) << c.name;
}

// The number of damaged files comes from the list's size. Up to fifteen are named, and one more
// line tells how many were left out: 20 - 15 = 5 here, which makes 1 + 15 + 1 = 17 lines.
TEST(BaseFileLines, ListsAtMostFifteenDamagedFiles) {
  EXPECT_EQ(baseFileLines(0, 0, {}),
            std::vector<std::string>{"Archivos del juego: 0 revisados, 0 faltaban, 0 dañados"});

  std::vector<std::string> damaged;
  for (int i = 1; i <= 20; ++i) damaged.push_back("data/f" + std::to_string(i) + ".grf");
  auto lines = baseFileLines(25, 3, damaged);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "Archivos del juego: 25 revisados, 3 faltaban, 20 dañados");
  EXPECT_EQ(lines[1], "  dañado: data/f1.grf");
  EXPECT_EQ(lines[15], "  dañado: data/f15.grf");
  EXPECT_EQ(lines[16], "  … y 5 más");

  damaged.resize(15);
  lines = baseFileLines(15, 0, damaged);
  // With exactly fifteen damaged files there is no closing line, so there are 1 + 15 = 16 lines.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines.back(), "  dañado: data/f15.grf");
}

// The throttle reads time only through the function it is given, so the test moves t by hand.
// Starting from construction at 0: 250 is not due, and 251 is due and restarts the interval. 451
// is only 200 later, so it is not due, and 502 is 251 later, so it is due.
TEST(ProgressThrottle, LetsAReportThroughOnlyAfterMoreThanTheInterval) {
  auto t = std::chrono::steady_clock::time_point{};
  ProgressThrottle throttle([&] { return t; }, std::chrono::milliseconds(250));
  t += std::chrono::milliseconds(250);
  EXPECT_FALSE(throttle.due()) << "exactly the interval is not more than it";
  t += std::chrono::milliseconds(1);
  EXPECT_TRUE(throttle.due());
  t += std::chrono::milliseconds(200);
  EXPECT_FALSE(throttle.due()) << "the interval restarts at the report let through";
  t += std::chrono::milliseconds(51);
  EXPECT_TRUE(throttle.due());
}

}  // namespace
}  // namespace ql::verify
