/*
 * Tests the transfer helpers the patcher builds on: size text for progress messages, the
 * writerFunc progress sink, SHA-256 hashing of files, copying through a .part file, single-attempt
 * downloads with digest checks, and the resumable download with its retries. PatcherFixture
 * supplies dir, patcher, an http whose script queues replies per URL ahead of the normally served
 * published files, publish() to serve content and return its FileEntry, and a sleeps list of the
 * pauses requested. Bytes go from the server into dest.part, are checked against the entry's
 * digest and only then renamed onto dest, so a failure leaves the old file in place.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "patch/patcher_fixture.hpp"
#include "platform/fs.hpp"

namespace ql {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;

// Below 1073741824 bytes the value is whole mebibytes rounded down, so 1073741823 gives 1023 MB.
// From there on it is gibibytes with one decimal: 1342177280 bytes is exactly 1.25 and rounds to
// the even 1.2, while 1.5 stays 1.5.
TEST(SizeText, MegabytesRoundDownGigabytesTieToEven) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 MB"},
      {600, "0 MB"},
      {1048575, "0 MB"},
      {1048576, "1 MB"},
      {1073741823, "1023 MB"},
      {1073741824, "1.0 GB"},
      {1342177280, "1.2 GB"},
      {1610612736, "1.5 GB"},
      {5368709120, "5.0 GB"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(sizeText(bytes), want) << bytes;
}

TEST(WriterFunc, UnsetAcceptsEveryBlock) {
  // A default writerFunc has no callback yet still returns the full length, so it can be passed
  // where no progress is wanted. With a callback, each Write reports its byte count.
  writerFunc none;
  EXPECT_EQ(none.Write("abc", 3), 3u);
  std::int64_t counted = 0;
  writerFunc counter{[&](std::int64_t n) { counted += n; }};
  EXPECT_EQ(counter.Write("abcd", 4), 4u);
  EXPECT_EQ(counted, 4);
}

TEST(Hashing, DigestsAndProgress) {
  test::TempDir dir;
  dir.write("empty", "");
  dir.write("abc", "abc");
  EXPECT_EQ(hashFile(dir.path("empty")).value_or(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hashFile(dir.path("abc")).value_or(""),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  // Larger than one block, so several blocks reach the callback.
  std::string big(600 * 1024 + 5, 'x');
  dir.write("big", big);
  std::int64_t counted = 0;
  auto digest =
      hashFileProgress(dir.path("big"), writerFunc{[&](std::int64_t n) { counted += n; }});
  EXPECT_EQ(digest.value_or(""), test::sha256Hex(big));
  // The callback totals must equal the file size, so no block is counted twice or skipped.
  EXPECT_EQ(counted, static_cast<std::int64_t>(big.size()));

  EXPECT_FALSE(hashFile(dir.path("missing")));
}

TEST(CopyFile, ReplacesTheTargetThroughAPartialFile) {
  test::TempDir dir;
  dir.write("pack/ui/a.txt", "new text");
  // The old target is longer than the new text, so equal content afterwards shows the target is
  // replaced, not overwritten in place.
  dir.write("game/ui/a.txt", "old text that is longer");
  ASSERT_TRUE(copyFile(dir.path("pack/ui/a.txt"), dir.path("game/ui/a.txt")));
  EXPECT_EQ(dir.read("game/ui/a.txt"), "new text");
  EXPECT_FALSE(dir.exists("game/ui/a.txt.part"));

  // Missing parent folders of the target are created.
  ASSERT_TRUE(copyFile(dir.path("pack/ui/a.txt"), dir.path("fresh/deep/a.txt")));
  EXPECT_EQ(dir.read("fresh/deep/a.txt"), "new text");

  EXPECT_FALSE(copyFile(dir.path("pack/none.txt"), dir.path("game/none.txt")));
  EXPECT_FALSE(dir.exists("game/none.txt.part"));
}

class DownloadTest : public test::PatcherFixture {};

// The space in the path is percent-encoded in the request URL, a plain download sends no Range
// header, and the progress callback receives exactly entry.Size bytes.
TEST_F(DownloadTest, WritesCheckedFileAndCountsBytes) {
  dir.write("data/a b.txt", "old");
  const FileEntry entry = publish("core", "data/a b.txt", "fresh content of the file");
  std::int64_t counted = 0;
  ASSERT_TRUE(patcher.download("core", entry, writerFunc{[&](std::int64_t n) { counted += n; }},
                               dir.path("data/a b.txt")));
  EXPECT_EQ(dir.read("data/a b.txt"), "fresh content of the file");
  EXPECT_FALSE(dir.exists("data/a b.txt.part"));
  EXPECT_EQ(counted, entry.Size);
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(http->requests[0].url, "http://patch.test/patch/files/core/data/a%20b.txt");
  EXPECT_EQ(http->requests[0].range, "");
}

TEST_F(DownloadTest, FailuresLeaveTheOldFileAndNoPartialFile) {
  struct Case {
    const char* name;
    std::optional<FakeReply> reply;  // nullopt: the published file itself
    bool upperCaseDigest;
    const char* error;  // exact text, or nullptr to only require a failure
  };
  // Error texts are the entry path followed by the HTTP status or by hash mismatch; for the broken
  // and refused connections only the failure itself is required.
  const Case cases[] = {
      {"404", FakeReply{404, "nope"}, false, "x/f.bin: HTTP 404"},
      {"500", FakeReply{500, ""}, false, "x/f.bin: HTTP 500"},
      {"different content", FakeReply{200, "tampered"}, false, "x/f.bin: hash mismatch"},
      {"digest in capitals", std::nullopt, true, "x/f.bin: hash mismatch"},
      {"connection breaks", FakeReply{200, "the right bytes", 5}, false, nullptr},
      {"connection refused", FakeReply{.refuse = true}, false, nullptr},
  };
  for (const auto& c : cases) {
    dir.write("x/f.bin", "old");
    FileEntry entry = publish("core", "x/f.bin", "the right bytes");
    // Upper-casing the expected digest still fails, so the comparison with the computed lowercase
    // hex is case-sensitive.
    if (c.upperCaseDigest)
      for (char& ch : entry.SHA256) ch = static_cast<char>(std::toupper(ch));
    // A scripted reply overrides the published file for one request; cases without one serve the
    // published bytes.
    if (c.reply) http->script[fileUrl(kPatchUrl, "core", "x/f.bin")].push_back(*c.reply);
    auto got = patcher.download("core", entry, {}, dir.path("x/f.bin"));
    ASSERT_FALSE(got) << c.name;
    if (c.error) {
      EXPECT_EQ(got.error().message(), c.error) << c.name;
    }
    EXPECT_EQ(dir.read("x/f.bin"), "old") << c.name;
    EXPECT_FALSE(dir.exists("x/f.bin.part")) << c.name;
  }
}

// The resumable download of a 1000-byte base file, from the partial file that an earlier
// attempt or run left, through the server's answers, to the verdict.
class ResumableTest : public test::PatcherFixture {
 protected:
  ResumableTest() {
    // The content is 1000 bytes, so the partial files of 400, 1000 and 1004 bytes in the cases
    // fall short of, match and exceed the entry size.
    for (int i = 0; i < 100; ++i) content += "0123456789";
    entry = publish("base", "data/big file.grf", content);
    url = fileUrl(kPatchUrl, "base", entry.Path);
    dest = dir.path("data/big file.grf");
  }
  std::string content;
  FileEntry entry;
  std::string url;
  std::string dest;
};

TEST_F(ResumableTest, Scenarios) {
  struct Case {
    const char* name;
    std::optional<std::string> partial;  // what the partial file holds before
    std::vector<FakeReply> replies;      // scripted answers before the file is served normally
    std::vector<std::string> ranges;     // Range header of each request
    int pauses;                          // attempts after the first
  };
  const std::string half = content.substr(0, 400);
  // A short partial file resumes at its length, a complete one is only hashed and renamed with no
  // request, and a longer one is ignored and fetched again from 0. A 416 or a digest mismatch
  // deletes the partial file so the next attempt starts at 0. A short or broken body keeps its
  // bytes and the next attempt asks from where it stopped, and a 206 to a request without Range is
  // refused and retried.
  const Case cases[] = {
      {"fresh", std::nullopt, {}, {""}, 0},
      {"continues a partial file", half, {}, {"bytes=400-"}, 0},
      {"complete partial file is only hashed", content, {}, {}, 0},
      {"too long partial file starts over", content + "junk", {}, {""}, 0},
      {"server ignores the range: rewritten from the start",
       half,
       {FakeReply{200, content}},
       {"bytes=400-"},
       0},
      {"416: deleted, next attempt from 0", half, {FakeReply{416, ""}}, {"bytes=400-", ""}, 1},
      {"cut body without error: next attempt resumes",
       std::nullopt,
       {FakeReply{200, content.substr(0, 300)}},
       {"", "bytes=300-"},
       1},
      {"broken connection keeps the bytes",
       std::nullopt,
       {FakeReply{200, content, 650}},
       {"", "bytes=650-"},
       1},
      {"damaged content: deleted, next attempt from 0",
       std::nullopt,
       {FakeReply{200, std::string(1000, 'z')}},
       {"", ""},
       1},
      {"206 to a request without range is refused",
       std::nullopt,
       {FakeReply{206, content}},
       {"", ""},
       1},
      {"refused connection, then served",
       half,
       {FakeReply{.refuse = true}},
       {"bytes=400-", "bytes=400-"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::removeFile(dest);
    (void)platform::removeFile(dest + ".part");
    // The target and partial file are removed just above, so only this case's partial file exists
    // before the call.
    if (c.partial) dir.write("data/big file.grf.part", *c.partial);
    http->requests.clear();
    sleeps.clear();
    for (const auto& r : c.replies) http->script[url].push_back(r);

    auto got = patcher.downloadResumable(entry, dest, {});
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(dir.read("data/big file.grf"), content);
    EXPECT_FALSE(dir.exists("data/big file.grf.part"));
    EXPECT_EQ(http->ranges(), c.ranges);
    // sleeps records one pause per retry, so its size equals the attempts after the first.
    EXPECT_EQ(sleeps.size(), static_cast<size_t>(c.pauses));
  }
}

TEST_F(ResumableTest, EightAttemptsWithGrowingPausesThenTheLastError) {
  // Seven 503 answers and a 10-byte body use all eight attempts. The pause before attempt n+1 is 2
  // s times n, from 2 s to 14 s, and the error returned is that of the last attempt, the short
  // body, not an earlier 503.
  for (int i = 0; i < 7; ++i) http->script[url].push_back(FakeReply{503, ""});
  http->script[url].push_back(FakeReply{200, content.substr(0, 10)});
  auto got = patcher.downloadResumable(entry, dest, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "data/big file.grf: llegaron 10 de 1000 bytes");
  const std::vector<std::chrono::milliseconds> want{2s, 4s, 6s, 8s, 10s, 12s, 14s};
  EXPECT_EQ(sleeps, want);
  EXPECT_EQ(http->requests.size(), 8u);
  // What the last attempt received stays for the next run.
  EXPECT_EQ(dir.read("data/big file.grf.part"), content.substr(0, 10));
  EXPECT_FALSE(dir.exists("data/big file.grf"));
}

TEST_F(ResumableTest, AttemptErrorsAreReportedAsTheyStand) {
  for (int i = 0; i < 8; ++i) http->script[url].push_back(FakeReply{503, ""});
  // An attempt's error text is returned unchanged: an HTTP error names the URL, while a digest
  // failure names the entry path.
  auto got = patcher.downloadResumable(entry, dest, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), url + ": HTTP 503");

  for (int i = 0; i < 8; ++i) http->script[url].push_back(FakeReply{200, std::string(1000, 'z')});
  got = patcher.downloadResumable(entry, dest, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "data/big file.grf: el archivo llegó dañado");
  // After a final digest mismatch no partial file is kept, unlike the short body of the previous
  // test.
  EXPECT_FALSE(dir.exists("data/big file.grf.part"));
}

TEST_F(ResumableTest, EmptyEntryIsAlwaysFetchedWithoutRange) {
  // An empty entry is requested without Range even though a .part file already holds its zero
  // bytes, unlike a complete 1000-byte partial file, which is only hashed.
  const FileEntry empty = publish("base", "empty.dat", "");
  dir.write("empty.dat.part", "");
  ASSERT_TRUE(patcher.downloadResumable(empty, dir.path("empty.dat"), {}));
  EXPECT_EQ(http->ranges(), std::vector<std::string>{""});
  EXPECT_EQ(dir.read("empty.dat"), "");
}

TEST_F(ResumableTest, FetchRangeStatusRules) {
  const std::string part = dest + ".part";
  dir.write("data/big file.grf.part", "keep");
  // 416 is the fixed error, recognised by identity, and leaves the file alone.
  http->script[url].push_back(FakeReply{416, ""});
  auto got = patcher.fetchRange(url, part, 4, {});
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().is(errNotContinued));
  EXPECT_EQ(dir.read("data/big file.grf.part"), "keep");

  http->script[url].push_back(FakeReply{206, "abc"});
  // With offset 0 no Range is sent, so a 206 answer is an error naming the URL and status, and the
  // file is left unchanged.
  got = patcher.fetchRange(url, part, 0, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), url + ": HTTP 206");
  EXPECT_EQ(dir.read("data/big file.grf.part"), "keep");

  http->script[url].push_back(FakeReply{206, "more"});
  std::int64_t counted = 0;
  // At offset 4 a 206 answer is appended after the four bytes already kept, and progress counts
  // only the four new bytes.
  ASSERT_TRUE(patcher.fetchRange(url, part, 4, writerFunc{[&](std::int64_t n) { counted += n; }}));
  EXPECT_EQ(dir.read("data/big file.grf.part"), "keepmore");
  EXPECT_EQ(counted, 4);
}

}  // namespace
}  // namespace ql
