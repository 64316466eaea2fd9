/*
 * Tests the path helpers the patcher relies on: percent-encoding of manifest paths for URLs,
 * Windows-style cleaning and joining, the check that keeps manifest paths inside the game folder,
 * and file URL building. Paths are judged by Windows rules on every system. The native result is
 * then just the Windows one with this system's separator.
 */
#include <gtest/gtest.h>

#include "patch/patcher.hpp"
#include "patch/paths.hpp"
#include "platform/fs.hpp"

namespace ql {
namespace {

// Letters, digits, "-._~@+=:$&" and "/" pass through unchanged. Every other byte becomes uppercase
// %XX, and that includes "%" itself. Each byte of a multi-byte character is encoded on its own:
// "ñ" is two bytes and becomes %C3%B1.
TEST(EscapePath, KeepsTheSafeSetAndPercentEncodesEveryOtherByte) {
  const std::pair<const char*, const char*> cases[] = {
      {"data/my file.grf", "data/my%20file.grf"},
      {"a/ñ.txt", "a/%C3%B1.txt"},
      {"a+b=c:d$&", "a+b=c:d$&"},
      {"x?y#z", "x%3Fy%23z"},
      {"a,b;c", "a%2Cb%3Bc"},
      {"a\\b", "a%5Cb"},
      {"a//b/", "a//b/"},
      {"AZaz09-._~@", "AZaz09-._~@"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(escapePath(in), want) << in;
}

// Empty input cleans to ".". A ".." that climbs above a relative start is kept, while one above a
// root or a UNC share is dropped. A drive-relative "C:" keeps its "..". Forward slashes come out
// as backslashes.
TEST(WindowsPath, Clean) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {"a\\.\\b", "a\\b"},
      {"a\\\\b\\", "a\\b"},
      {"a\\..\\b", "b"},
      {"a\\..", "."},
      {"..\\..\\a", "..\\..\\a"},
      {"a\\..\\..\\x", "..\\x"},
      {"\\..\\x", "\\x"},
      {"\\\\server\\share\\..\\x", "\\\\server\\x"},
      {"C:", "C:."},
      {"C:\\..\\x", "C:\\x"},
      {"C:..\\x", "C:..\\x"},
      {"C:/a/./b/", "C:\\a\\b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(winpath::clean(in), want) << in;
}

// The Windows form is the reference; the native form on other systems is the same relative
// path with this system's separators.
TEST(SafePath, JudgedByWindowsRulesEverywhere) {
  struct Case {
    const char* manifestPath;
    const char* windowsResult;  // nullptr: refused
  };
  // Refused: anything that climbs out of the base after cleaning, drive or UNC roots, device
  // paths, and any name starting with "..", even "..x". A leading slash counts as relative to the
  // base, so "/../x" stays inside.
  const Case cases[] = {
      {"../x", nullptr},
      {"a/../../x", nullptr},
      {"..x", nullptr},
      {"..", nullptr},
      {"C:/x", nullptr},
      {"c:\\x", nullptr},
      {"//server/share/x", nullptr},
      {"\\\\?\\C:\\x", nullptr},
      {"/\\x", nullptr},
      {"a\\..\\..\\x", nullptr},
      {"/x", "B\\x"},
      {"a/./b", "B\\a\\b"},
      {"a/../b", "B\\b"},
      {"a\\b", "B\\a\\b"},
      {"a//b/", "B\\a\\b"},
      {"/../x", "B\\x"},
      {"C:x", "B\\C:x"},
      {"x..", "B\\x.."},
      {"data/my file.grf", "B\\data\\my file.grf"},
  };
  for (const auto& c : cases) {
    auto rel = winpath::relative(c.manifestPath);
    auto native = safePath("B", c.manifestPath);
    if (!c.windowsResult) {
      ASSERT_FALSE(rel) << c.manifestPath;
      ASSERT_FALSE(native) << c.manifestPath;
      EXPECT_EQ(native.error().message(),
                std::string("unsafe path in manifest: ") + c.manifestPath);
      continue;
    }
    ASSERT_TRUE(rel) << c.manifestPath;
    EXPECT_EQ(winpath::join("B", *rel), c.windowsResult) << c.manifestPath;
    std::string want = c.windowsResult;
    // Turns the Windows reference into the form expected on this system.
    for (char& ch : want)
      if (ch == '\\') ch = platform::kPathSep;
    ASSERT_TRUE(native) << c.manifestPath;
    EXPECT_EQ(*native, want) << c.manifestPath;
  }
}

// The base keeps its drive letter or UNC share, and a trailing backslash on the base is not
// doubled.
TEST(SafePath, WindowsJoinKeepsTheBaseVolume) {
  EXPECT_EQ(winpath::join("C:\\Games\\Quillmoor\\", "data\\x.grf"),
            "C:\\Games\\Quillmoor\\data\\x.grf");
  EXPECT_EQ(winpath::join("\\\\nas\\games", "x"), "\\\\nas\\games\\x");
}

TEST(FileUrl, TrailingSlashesOfThePatchAddressDoNotMatter) {
  for (const char* patchUrl :
       {"https://q.example/patch", "https://q.example/patch/", "https://q.example/patch///"}) {
    EXPECT_EQ(fileUrl(patchUrl, "base", "data/my file.grf"),
              "https://q.example/patch/files/base/data/my%20file.grf");
    // The group is not escaped: "lang/es-cl" stays two segments.
    EXPECT_EQ(fileUrl(patchUrl, "lang/es-cl", "ui/a b.txt"),
              "https://q.example/patch/files/lang/es-cl/ui/a%20b.txt");
  }
}

}  // namespace
}  // namespace ql
