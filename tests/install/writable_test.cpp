#include <gtest/gtest.h>

#include "install/install.hpp"
#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

TEST(Writable, LeavesAWritableFolderWithoutItsTestFile) {
  test::TempDir tmp;
  tmp.write("games/keep.txt", "x");
  EXPECT_TRUE(writable(tmp.path("games")));
  EXPECT_TRUE(tmp.exists("games/keep.txt"));
  EXPECT_FALSE(tmp.exists("games/.write-test"));

  // A new folder and its parents are created, and stay.
  EXPECT_TRUE(writable(tmp.path("new/deeper/Quillmoor")));
  EXPECT_TRUE(tmp.exists("new/deeper/Quillmoor"));
  EXPECT_FALSE(tmp.exists("new/deeper/Quillmoor/.write-test"));
}

TEST(Writable, RefusesAFolderThatCannotBeCreated) {
  test::TempDir tmp;
  tmp.write("plain-file", "x");
  EXPECT_FALSE(writable(tmp.path("plain-file/Quillmoor")));
  EXPECT_FALSE(writable(tmp.path("plain-file")));
  EXPECT_EQ(tmp.read("plain-file"), "x");
}

#ifndef _WIN32
// The folder itself can be created but no file inside it: its path is as long as the system
// allows, so the test file's path is too long. (Permissions cannot show this: tests may run
// with the rights to write anywhere.)
TEST(Writable, RemovesTheFolderItCreatedWhenNoFileCanBeWritten) {
  test::TempDir tmp;
  std::string parent = tmp.root();
  while (parent.size() < 3800) parent += "/" + std::string(200, 'p');
  const std::string folder = parent + "/" + std::string(4090 - parent.size() - 1, 'q');
  ASSERT_EQ(folder.size(), 4090u);

  EXPECT_FALSE(writable(folder));
  EXPECT_FALSE(platform::statFile(folder).value().has_value());
  EXPECT_TRUE(platform::statFile(parent).value().has_value());  // created parents stay

  // A folder that existed before is never removed.
  ASSERT_TRUE(platform::makeDirs(folder));
  EXPECT_FALSE(writable(folder));
  EXPECT_TRUE(platform::statFile(folder).value().has_value());
}
#endif

}  // namespace
}  // namespace ql
