// The file system layer and SHA-256 of this platform.
#include <gtest/gtest.h>

#include <string>

#include "core/text.hpp"
#include "platform/fs.hpp"
#include "platform/sha256.hpp"
#include "test_support/temp_dir.hpp"

namespace ql::platform {
namespace {

// Digests of the empty input and of abc are checked through update, finish and toHex.
TEST(Sha256Test, KnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& c : cases) {
    Sha256 hash;
    hash.update(c.input.data(), c.input.size());
    EXPECT_EQ(toHex(hash.finish()), c.digest) << '"' << c.input << '"';
  }
}

// Feeding abc in two pieces gives the one-piece digest, and finish resets the hash, so a second
// finish with no input yields the empty-input digest.
TEST(Sha256Test, StreamingEqualsOneBlockAndFinishStartsOver) {
  Sha256 hash;
  hash.update("a", 1);
  hash.update("bc", 2);
  EXPECT_EQ(toHex(hash.finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(toHex(hash.finish()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// renameFile overwrites a target that already exists, as the .part and .tmp replacements need.
TEST(FsTest, RenameReplacesAnExistingTarget) {
  test::TempDir dir;
  dir.write("from.part", "new");
  dir.write("to", "old content");
  ASSERT_TRUE(renameFile(dir.path("from.part"), dir.path("to")));
  EXPECT_EQ(dir.read("to"), "new");
  EXPECT_FALSE(dir.exists("from.part"));
}

// Errors from renameFile and File::open carry the path in their message.
TEST(FsTest, FailuresNameThePath) {
  test::TempDir dir;
  std::string missing = dir.path("missing");
  auto renamed = renameFile(missing, dir.path("to"));
  ASSERT_FALSE(renamed);
  EXPECT_NE(renamed.error().message().find(missing), std::string::npos);
  auto opened = File::open(missing, File::Mode::Read);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message().find(missing), std::string::npos);
}

TEST(FsTest, StatTellsMissingFromPresent) {
  test::TempDir dir;
  dir.write("sub/file", "12345");
  auto file = statFile(dir.path("sub/file"));
  // statFile's result fails on an error, and its inner optional is empty when nothing is there.
  ASSERT_TRUE(file && file->has_value());
  EXPECT_EQ((*file)->size, 5);
  EXPECT_FALSE((*file)->isDirectory);
  auto folder = statFile(dir.path("sub"));
  ASSERT_TRUE(folder && folder->has_value());
  EXPECT_TRUE((*folder)->isDirectory);
  // Missing, also below a file: "nothing there", not an error.
  for (const char* missing : {"nothing", "sub/file/below"}) {
    auto info = statFile(dir.path(missing));
    ASSERT_TRUE(info) << missing;
    EXPECT_FALSE(info->has_value()) << missing;
  }
}

// makeDirs succeeds again on an existing folder but fails where a plain file holds the name or
// lies on the way.
TEST(FsTest, MakeDirsCreatesParentsAndRefusesAFile) {
  test::TempDir dir;
  ASSERT_TRUE(makeDirs(dir.path("a/b/c")));
  ASSERT_TRUE(makeDirs(dir.path("a/b/c")));  // already there
  auto info = statFile(dir.path("a/b/c"));
  ASSERT_TRUE(info && info->has_value() && (*info)->isDirectory);
  dir.write("plain", "x");
  EXPECT_FALSE(makeDirs(dir.path("plain")));
  EXPECT_FALSE(makeDirs(dir.path("plain/below")));
}

TEST(FsTest, AppendModeContinuesAndTruncateStartsOver) {
  test::TempDir dir;
  std::string path = dir.path("part");
  // WriteTruncate empties the file before writing and WriteAppend writes after its end, giving
  // abcdef; ReadWriteTruncate also empties it on open.
  for (auto [mode, bytes] :
       {std::pair{File::Mode::WriteTruncate, "abc"}, std::pair{File::Mode::WriteAppend, "def"}}) {
    auto file = File::open(path, mode);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(bytes, 3));
    ASSERT_TRUE(file->close());
  }
  EXPECT_EQ(dir.read("part"), "abcdef");
  auto file = File::open(path, File::Mode::ReadWriteTruncate);
  ASSERT_TRUE(file && file->close());
  EXPECT_EQ(dir.read("part"), "");
}

TEST(FsTest, WriteFileReplacingLeavesNoTemporaryFile) {
  test::TempDir dir;
  dir.write("state.json", "old");
  // writeFileReplacing replaces the content and leaves no .tmp sibling behind.
  ASSERT_TRUE(writeFileReplacing(dir.path("state.json"), "new"));
  EXPECT_EQ(dir.read("state.json"), "new");
  EXPECT_FALSE(dir.exists("state.json.tmp"));
}

}  // namespace
}  // namespace ql::platform
