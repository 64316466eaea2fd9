/*
 * Tests how Patcher keeps its state: where the state file lives, the exact JSON it writes, how
 * loading treats missing, partial or malformed files, and how fileHash uses the Hashes cache. Each
 * test points patcher.root at a fresh temporary folder, so the state file is
 * root/launcher/state.json and no test sees another's files. saveState returns a success value
 * that the tests assert on, while loadState is called without a result and must leave a usable
 * state in every case. fileHash reads and fills state.Hashes under whatever key the caller passes.
 */
#include <gtest/gtest.h>

#include "patch/fake_http.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"
#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

class StateTest : public ::testing::Test {
 protected:
  // The root is set before any call, since stateFile() and the saved file's location are derived
  // from it.
  StateTest() { patcher.root = dir.root(); }
  test::TempDir dir;
  Patcher patcher;
};

TEST_F(StateTest, StateFileLivesInTheLauncherFolder) {
  EXPECT_EQ(patcher.stateFile(), dir.path("launcher/state.json"));
}

TEST_F(StateTest, WrittenFormByteForByte) {
  patcher.state.Lang = "en";
  // The two keys differ in letter case so the expected text shows the order by byte value: 'A'
  // sorts before 'b', so core/A.txt is written first although inserted second. The 19-digit
  // modTime shows a nanosecond value is written as a full integer.
  patcher.state.Hashes["core/b.txt"] = {12, 1704067200000000000, std::string(64, 'b')};
  patcher.state.Hashes["core/A.txt"] = {0, 100, std::string(64, 'a')};
  ASSERT_TRUE(patcher.saveState());
  EXPECT_EQ(dir.read("launcher/state.json"),
            "{\n"
            "  \"lang\": \"en\",\n"
            "  \"hashes\": {\n"
            "    \"core/A.txt\": {\n"
            "      \"size\": 0,\n"
            "      \"modTime\": 100,\n"
            "      \"sha256\": \"" +
                std::string(64, 'a') +
                "\"\n"
                "    },\n"
                "    \"core/b.txt\": {\n"
                "      \"size\": 12,\n"
                "      \"modTime\": 1704067200000000000,\n"
                "      \"sha256\": \"" +
                std::string(64, 'b') +
                "\"\n"
                "    }\n"
                "  },\n"
                "  \"installed\": null,\n"
                "  \"zoomDefault\": false\n"
                "}");

  // A default State gives lang es-cl and an empty hashes object written as {}, and once Installed
  // holds a value it is written as an array instead of null.
  patcher.state = State{};
  patcher.state.Installed = std::vector<std::string>{"a", "b"};
  patcher.state.ZoomDefault = true;
  ASSERT_TRUE(patcher.saveState());
  EXPECT_EQ(dir.read("launcher/state.json"),
            "{\n"
            "  \"lang\": \"es-cl\",\n"
            "  \"hashes\": {},\n"
            "  \"installed\": [\n"
            "    \"a\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"zoomDefault\": true\n"
            "}");
  // Written through a temporary sibling that is renamed away.
  EXPECT_FALSE(dir.exists("launcher/state.json.tmp"));
}

TEST_F(StateTest, SaveThenLoadRoundTrips) {
  patcher.state.Lang = "en";
  patcher.state.Hashes["k"] = {3, 400, "abc"};
  patcher.state.Installed = std::vector<std::string>{"x"};
  ASSERT_TRUE(patcher.saveState());
  Patcher again;
  again.root = dir.root();
  again.loadState();
  EXPECT_EQ(again.state.Lang, "en");
  ASSERT_EQ(again.state.Hashes.count("k"), 1u);
  EXPECT_EQ(again.state.Hashes["k"].ModTime, 400);
  EXPECT_EQ(again.state.Installed, std::vector<std::string>{"x"});
}

TEST_F(StateTest, SaveFailsWhenTheFolderCannotBeMade) {
  // A plain file named launcher blocks creating the folder, so saveState must report failure.
  dir.write("launcher", "a file where the folder belongs");
  EXPECT_FALSE(patcher.saveState());
}

TEST_F(StateTest, LoadKeepsDefaultsWhereTheFileGivesNothing) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no state file
    const char* lang;
    bool hasInstalled;
  };
  // Keys match regardless of letter case and unknown keys are ignored; a null hashes counts as
  // absent, and an empty installed array still makes Installed hold a value.
  const Case cases[] = {
      {"no file", nullptr, "es-cl", false},
      {"only lang", R"({"lang":"en"})", "en", false},
      {"cut off", R"({"lang":"en","hashes":{"a":{"size":1,)", "es-cl", false},
      {"null hashes", R"({"lang":"en","hashes":null})", "en", false},
      {"other letter case, unknown keys", R"({"LANG":"en","extra":1,"installed":[]})", "en", true},
      {"wrong type", R"({"lang":"en","hashes":[]})", "es-cl", false},
      {"not an object", "[]", "es-cl", false},
  };
  for (const auto& c : cases) {
    test::TempDir folder;
    if (c.file) folder.write("launcher/state.json", c.file);
    Patcher p;
    p.root = folder.root();
    // Stale values are planted so each case shows that loadState replaces the whole state. A file
    // that does not parse, or is cut off, has hashes of the wrong type or is a top-level array,
    // yields all defaults, even lang es-cl where the text had lang en. A file that parses fills
    // only the keys it has.
    p.state.Lang = "stale";
    p.state.Hashes["stale"] = {};
    p.loadState();
    EXPECT_EQ(p.state.Lang, c.lang) << c.name;
    EXPECT_TRUE(p.state.Hashes.empty()) << c.name;
    EXPECT_EQ(p.state.Installed.has_value(), c.hasInstalled) << c.name;
    EXPECT_FALSE(p.state.ZoomDefault) << c.name;
  }
}

TEST_F(StateTest, FileHashTrustsSizeAndTimeExactly) {
  const std::string content = "hello";
  dir.write("core/a.txt", content);
  const std::string path = dir.path("core/a.txt");
  const std::string real = test::sha256Hex(content);

  // The first call on an uncached key reads and hashes the file, storing its size and its stat
  // modification time in nanoseconds beside the digest.
  auto first = patcher.fileHash("core/a.txt", path);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, real);
  const cachedHash entry = patcher.state.Hashes.at("core/a.txt");
  auto info = platform::statFile(path);
  EXPECT_EQ(entry.Size, 5);
  EXPECT_EQ(entry.ModTime, (*info)->modTimeNs);

  // Same size and time: the cached digest is returned without reading the file.
  patcher.state.Hashes["core/a.txt"].SHA256 = "stale";
  EXPECT_EQ(patcher.fileHash("core/a.txt", path).value_or(""), "stale");

  // A time that differs by 100 ns, or another size, makes it read again and replace the entry.
  for (auto change : {+[](cachedHash& h) { h.ModTime += 100; },
                      +[](cachedHash& h) { h.ModTime -= 100; }, +[](cachedHash& h) { h.Size++; }}) {
    // Each change starts from the entry that the previous iteration rewrote, so every iteration
    // begins from the file's true size and time.
    cachedHash& cached = patcher.state.Hashes["core/a.txt"];
    cached.SHA256 = "stale";
    change(cached);
    EXPECT_EQ(patcher.fileHash("core/a.txt", path).value_or(""), real);
    EXPECT_EQ(patcher.state.Hashes["core/a.txt"].ModTime, entry.ModTime);
    EXPECT_EQ(patcher.state.Hashes["core/a.txt"].Size, 5);
  }

  // The key is the caller's: another key is another entry for the same file.
  EXPECT_EQ(patcher.fileHash("lang/en:a.txt", path).value_or(""), real);
  EXPECT_EQ(patcher.state.Hashes.size(), 2u);
}

// A failed stat or read yields an error value and must not leave any entry under the key.
TEST_F(StateTest, FileHashOfAMissingFileIsAnErrorAndCachesNothing) {
  EXPECT_FALSE(patcher.fileHash("gone", dir.path("gone.txt")));
  EXPECT_TRUE(patcher.state.Hashes.empty());
}

}  // namespace
}  // namespace ql
