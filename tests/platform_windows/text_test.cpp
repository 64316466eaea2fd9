// UTF-8 <-> UTF-16 at the Windows calls, command lines, file times and number formatting.
// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "core/text.hpp"
#include "platform/windows/win_text.hpp"

namespace ql::platform::win {
namespace {

TEST(WinText, Utf8AndUtf16RoundTrip) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  } cases[] = {
      {"", L""},
      {"C:\\Juegos\\Quillmoor", L"C:\\Juegos\\Quillmoor"},
      {"Año ñ é", L"A\u00f1o \u00f1 \u00e9"},
      {"\xe2\x82\xac", L"\u20ac"},
      {"\xf0\x9f\x8e\xae", L"\xd83c\xdfae"},  // outside the BMP: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(widen(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(narrow(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WinText, BrokenInputBecomesReplacementCharacters) {
  // A byte that is not UTF-8 must not cut the text short (a path would name another file).
  EXPECT_EQ(widen("a\xff"
                  "b"),
            L"a\ufffd"
            L"b");
  EXPECT_EQ(narrow(std::wstring(L"a") + wchar_t(0xd800) + L"b"),
            "a\xef\xbf\xbd"
            "b");
}

// What the system's own parser makes of a command line, program name excluded.
std::vector<std::wstring> parsed(const std::wstring& commandLine) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW((L"prog.exe " + commandLine).c_str(), &argc);
  std::vector<std::wstring> out(argv + 1, argv + argc);
  LocalFree(argv);
  return out;
}

TEST(WinText, CommandLineQuoting) {
  struct Case {
    std::wstring arg;
    std::wstring quoted;
  } cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"tab\there", L"\"tab\there\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\path\\", L"C:\\path\\"},              // no quotes: backslashes stay single
      {L"C:\\my path\\", L"\"C:\\my path\\\\\""},  // doubled before the closing quote
      {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},        // 2 backslashes + quote -> 5 + quote
      {L"https://q.example/a?b=1&c=2", L"https://q.example/a?b=1&c=2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoteCommandLine({c.arg}), c.quoted) << narrow(c.arg);
    EXPECT_EQ(parsed(quoteCommandLine({c.arg})), std::vector<std::wstring>{c.arg}) << narrow(c.arg);
  }
  std::vector<std::wstring> several{L"url.dll,FileProtocolHandler", L"", L"a b", L"x\\\"y\\"};
  EXPECT_EQ(parsed(quoteCommandLine(several)), several);
}

TEST(WinText, FileTimeToUnixNanoseconds) {
  struct Case {
    std::uint64_t fileTime;
    std::int64_t unixNs;
  } cases[] = {
      {116444736000000000ull, 0},                                // 1970-01-01
      {132223104000000000ull, 1577836800ll * 1000000000},        // 2020-01-01
      {132223104000000001ull, 1577836800ll * 1000000000 + 100},  // one tick later
      {116444735990000000ull, -1000000000},                      // before 1970
  };
  for (const auto& c : cases) EXPECT_EQ(fileTimeToUnixNs(c.fileTime), c.unixNs) << c.fileTime;
}

TEST(WinText, NumberFormattingRoundsLikeEverywhereElse) {
  // The size text and the report print through snprintf; the C runtime of the target must
  // round an exact half to the even digit.
  EXPECT_EQ(strf("%.1f", 1342177280.0 / 1073741824.0), "1.2");
  EXPECT_EQ(strf("%.1f", 1073741824.0 / 1073741824.0), "1.0");
  EXPECT_EQ(strf("%.1f", 5368709120.0 / 1073741824.0), "5.0");
  EXPECT_EQ(strf("%.1f", 0.25), "0.2");
  EXPECT_EQ(strf("%.1f", 0.35), "0.3");  // 0.35 is stored slightly below the half
  EXPECT_EQ(strf("%f", 500.0), "500.000000");
  EXPECT_EQ(strf("%lld", std::int64_t{-9007199254740993}), "-9007199254740993");
}

TEST(WinText, ErrorTextIsTheSystemsMessage) {
  EXPECT_EQ(errorText(ERROR_FILE_NOT_FOUND).find("Windows error"), std::string::npos);
  EXPECT_NE(errorText(ERROR_FILE_NOT_FOUND).back(), '\n');
  EXPECT_EQ(errorText(0x7fffffff), "Windows error 2147483647");
  EXPECT_EQ(sysError("open", "C:\\x", ERROR_FILE_NOT_FOUND).message(),
            "open C:\\x: " + errorText(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace ql::platform::win
