// Process and machine facts of the Windows layer.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/system.hpp"
#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"

namespace ql::platform {
namespace {

using ::testing::EndsWith;
using ::testing::MatchesRegex;

// The path must be absolute with a drive letter, so its second character is ':', and it must end
// with a backslash followed by this test binary's file name.
TEST(WindowsProcess, ExecutablePathIsTheFullPathOfThisProgram) {
  auto path = executablePath();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_EQ((*path)[1], ':') << *path;
  EXPECT_THAT(*path, EndsWith("\\platform_windows_tests.exe"));
}

// getEnv keeps "unset" (nullopt) apart from "set to empty" (an optional holding ""); the first
// ScopedEnv ends with the inner block, before the second one sets the same name to a UTF-8 path.
TEST(WindowsProcess, EnvironmentTellsEmptyFromUnsetAndKeepsUtf8) {
  EXPECT_EQ(getEnv("QL_TEST_UNSET"), std::nullopt);
  {
    test::ScopedEnv empty("QL_TEST_VALUE", "");
    EXPECT_EQ(getEnv("QL_TEST_VALUE"), std::optional<std::string>(""));
  }
  test::ScopedEnv text("QL_TEST_VALUE", "C:\\Juegos\\Año");
  EXPECT_EQ(getEnv("QL_TEST_VALUE"), std::optional<std::string>("C:\\Juegos\\Año"));
}

// A program that does not exist makes startDetached fail, and the error message starts with
// "start", the full path and a colon.
TEST(WindowsProcess, StartingAMissingProgramNamesIt) {
  test::TempDir dir;
  const std::string missing = dir.path("Quillmoor.exe");
  auto started = startDetached(missing, {"--x"}, dir.root());
  ASSERT_FALSE(started);
  EXPECT_THAT(started.error().message(), ::testing::StartsWith("start " + missing + ": "));
}

// The version line is expected in Spanish ("compilación"). Free space must be positive for the
// temp folder and an error for a folder that does not exist, and tempDir must carry no trailing
// backslash.
TEST(WindowsSystem, ReportFacts) {
  EXPECT_THAT(osVersionLine(), MatchesRegex("Windows: \\d+\\.\\d+ \\(compilación \\d+\\)"));
  auto free = freeSpace(tempDir());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0);
  EXPECT_FALSE(freeSpace(test::TempDir().path("missing\\folder")));
  EXPECT_NE(tempDir().back(), '\\');
}

// Each case builds a fresh fake SystemRoot in its own temp folder and points the variable at it,
// so the probe sees only the file that case writes; only d3dx9_43.dll counts, under either
// SysWOW64 or System32.
TEST(WindowsSystem, DirectXProbeLooksUnderSystemRoot) {
  struct Case {
    const char* file;  // the library's place under SystemRoot; nullptr for none
    bool present;
  } cases[] = {
      {"SysWOW64/d3dx9_43.dll", true},
      {"System32/d3dx9_43.dll", true},
      {"System32/d3dx9_42.dll", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    test::TempDir root;
    if (c.file) root.write(c.file, "MZ");
    test::ScopedEnv systemRoot("SystemRoot", root.root());
    EXPECT_EQ(directX9Present(), c.present) << (c.file ? c.file : "none");
  }
}

}  // namespace
}  // namespace ql::platform
