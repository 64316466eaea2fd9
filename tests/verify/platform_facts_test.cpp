// The machine facts that the report shows, as the Linux platform layer finds them.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "platform/system.hpp"
#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"

#ifndef _WIN32
namespace ql::platform {
namespace {

using test::ScopedEnv;

// The instant stays the same in every case; only TZ changes. POSIX TZ strings give the offset west
// of UTC, so XYZ-3 moves the UTC0 time of 03:49 forward to 06:49. XYZ+4 moves it back four hours,
// across midnight, to 23:49 on the previous day.
TEST(LocalTime, FollowsTheMachinesTimeZone) {
  const auto t = std::chrono::system_clock::from_time_t(1704067200 + 3 * 3600 + 49 * 60 + 59);
  struct Case {
    const char* tz;
    LocalTime expected;
  };
  const Case cases[] = {
      {"UTC0", {2024, 1, 1, 3, 49}},
      {"XYZ-3", {2024, 1, 1, 6, 49}},  // three hours east of UTC
      {"XYZ+4", {2023, 12, 31, 23, 49}},
  };
  for (const auto& c : cases) {
    // A new ScopedEnv on each pass sets TZ and calls tzset. It puts the old TZ back before the
    // next case begins, so the cases do not affect each other.
    ScopedEnv tz("TZ", c.tz);
    LocalTime got = localTime(t);
    EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute),
              std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                       c.expected.minute))
        << c.tz;
  }
}

TEST(OsVersionLine, NamesTheKernelAndItsVersionNumbers) {
  EXPECT_TRUE(RE2::FullMatch(osVersionLine(), "Linux: [0-9]+(\\.[0-9]+)*")) << osVersionLine();
}

// A fresh prefix on each round shows that either system folder is enough on its own, and that
// d3dx9_42.dll alone never makes directX9Present true.
TEST(DirectX9, LooksInBothSystemFoldersOfTheWinePrefix) {
  for (const char* folder : {"syswow64", "system32"}) {
    test::TempDir prefix;
    ScopedEnv env("WINEPREFIX", prefix.root());
    EXPECT_FALSE(directX9Present());
    prefix.write(std::string("drive_c/windows/") + folder + "/d3dx9_42.dll", "x");
    EXPECT_FALSE(directX9Present()) << "only the June 2010 library counts";
    prefix.write(std::string("drive_c/windows/") + folder + "/d3dx9_43.dll", "x");
    EXPECT_TRUE(directX9Present()) << folder;
  }
}

TEST(DirectX9, WithoutWinePrefixUsesTheHomePrefix) {
  test::TempDir home;
  // WINEPREFIX is set to the empty string rather than removed. In that case directX9Present is
  // expected to look under .wine in HOME.
  ScopedEnv noPrefix("WINEPREFIX", "");
  ScopedEnv env("HOME", home.root());
  EXPECT_FALSE(directX9Present());
  home.write(".wine/drive_c/windows/system32/d3dx9_43.dll", "x");
  EXPECT_TRUE(directX9Present());
}

TEST(FreeSpace, OfAnExistingFolderOnly) {
  test::TempDir dir;
  auto free = freeSpace(dir.root());
  ASSERT_TRUE(free.has_value());
  EXPECT_GE(*free, 0);
  // A folder that does not exist gives no value, rather than the free space of its parent.
  EXPECT_FALSE(freeSpace(dir.path("absent")).has_value());
}

}  // namespace
}  // namespace ql::platform
#endif
