/*
 * Tests the launcher self-update and the Update entry point around it. A published build counts as
 * different from the running one only by string equality with env.buildVersion. A different build
 * is downloaded beside the executable, checked against its digest and swapped in, keeping the old
 * binary as ".old". It is then started through env.startProgram in the executable's folder.
 * Everything runs through the fixture's scripted client and recorded start calls, and the last
 * test removes a real ".old" file beside the test binary.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "patch/patcher_fixture.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"

namespace ql {
namespace {

using test::FakeReply;

class SelfUpdateTest : public test::PatcherFixture {
 public:
  // The running executable lives under bin/ in the temporary folder. The published build is served
  // from the "launcher" group, and its manifest path carries a leading slash.
  SelfUpdateTest() {
    exePath = dir.path("bin/tarnwick-launcher.exe");
    dir.write("bin/tarnwick-launcher.exe", "old build");
    const FileEntry file = publish("launcher", "bin/launcher.exe", "new build");
    manifest.Launcher = {"2026.0202.0000", "/bin/launcher.exe", file.SHA256};
  }
  Manifest manifest;
};

TEST_F(SelfUpdateTest, SameOrNoPublishedBuildOrDevBuildDoesNothing) {
  struct Case {
    const char* name;
    const char* published;
    const char* running;
  };
  // In each of these cases selfUpdate succeeds with false before touching the network: the
  // published version is empty, equal to the running one, or the running build is "dev".
  const Case cases[] = {
      {"nothing published", "", "2026.0101.0000"},
      {"same build", "2026.0101.0000", "2026.0101.0000"},
      {"development build", "2026.0202.0000", "dev"},
  };
  for (const auto& c : cases) {
    manifest.Launcher.Version = c.published;
    patcher.env.buildVersion = c.running;
    auto got = patcher.selfUpdate(manifest);
    ASSERT_TRUE(got) << c.name;
    EXPECT_FALSE(*got) << c.name;
  }
  EXPECT_TRUE(http->requests.empty());
  EXPECT_TRUE(started.empty());
}

TEST_F(SelfUpdateTest, AnyOtherBuildIsSwappedInAndStarted) {
  manifest.Launcher.Version = "2000.0101.0000";  // older: only equality counts
  auto got = patcher.selfUpdate(manifest);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_TRUE(*got);
  EXPECT_EQ(dir.read("bin/tarnwick-launcher.exe"), "new build");
  // After the swap, the previous binary remains as ".old" and no ".new" file is left behind.
  EXPECT_EQ(dir.read("bin/tarnwick-launcher.exe.old"), "old build");
  EXPECT_FALSE(dir.exists("bin/tarnwick-launcher.exe.new"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, exePath);
  // The restart uses the executable's own path and its directory as the working folder.
  EXPECT_EQ(started[0].second, dir.path("bin"));
#ifndef _WIN32
  // Only checked off Windows, where the swapped-in file must carry the owner execute bit to be
  // startable.
  auto perms = std::filesystem::status(exePath).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
#endif
}

TEST_F(SelfUpdateTest, OneLeadingSlashOfThePublishedPathIsDropped) {
  // Only one leading slash is removed, so "//bin" still yields a doubled slash in the URL.
  const std::pair<const char*, const char*> cases[] = {
      {"/bin/launcher.exe", "http://patch.test/patch/files/launcher/bin/launcher.exe"},
      {"bin/launcher.exe", "http://patch.test/patch/files/launcher/bin/launcher.exe"},
      {"//bin/launcher.exe", "http://patch.test/patch/files/launcher//bin/launcher.exe"},
  };
  for (const auto& [path, url] : cases) {
    manifest.Launcher.Path = path;
    // Requests are cleared on each pass so that the first request is the one this path produced.
    // The result is ignored because only the address matters.
    http->requests.clear();
    (void)patcher.selfUpdate(manifest);
    ASSERT_FALSE(http->requests.empty()) << path;
    EXPECT_EQ(http->requests[0].url, url) << path;
  }
}

TEST_F(SelfUpdateTest, WrongDigestLeavesTheRunningBuildAlone) {
  // The scripted reply takes precedence once over the published file, delivering bytes whose
  // digest does not match.
  http->script[fileUrl(kPatchUrl, "launcher", "bin/launcher.exe")].push_back({200, "evil build"});
  auto got = patcher.selfUpdate(manifest);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "bin/launcher.exe: hash mismatch");
  EXPECT_EQ(dir.read("bin/tarnwick-launcher.exe"), "old build");
  EXPECT_FALSE(dir.exists("bin/tarnwick-launcher.exe.new"));
  // The download goes through ".new.part" and then ".new"; a digest failure leaves neither behind.
  EXPECT_FALSE(dir.exists("bin/tarnwick-launcher.exe.new.part"));
  EXPECT_TRUE(started.empty());
}

TEST_F(SelfUpdateTest, FailedStartIsAnErrorAfterTheSwap) {
  startResult = fail("start: no such program");
  auto got = patcher.selfUpdate(manifest);
  ASSERT_FALSE(got);
  // The swap has already happened when the start fails, so the new build stays in place even
  // though an error is returned.
  EXPECT_EQ(got.error().message(), "start: no such program");
  EXPECT_EQ(dir.read("bin/tarnwick-launcher.exe"), "new build");
}

TEST_F(SelfUpdateTest, UpdateStopsBeforeAnyReportOrWrapsTheFailure) {
  std::vector<std::string> messages;
  auto record = [&](std::int64_t, std::int64_t, const std::string&, const std::string& m) {
    messages.push_back(m);
  };
  serveManifest(manifest);
  // A successful self-update ends Update with errLauncherRestarted before any progress report is
  // sent.
  auto got = patcher.Update(record);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().is(errLauncherRestarted));
  EXPECT_TRUE(messages.empty());

  // The first call swapped the binary, so the old build is put back and the version is changed to
  // force another attempt.
  dir.write("bin/tarnwick-launcher.exe", "old build");
  manifest.Launcher.Version = "2026.0303.0000";
  manifest.Launcher.SHA256 = std::string(64, '0');
  serveManifest(manifest);
  got = patcher.Update(record);
  ASSERT_FALSE(got);
  // A self-update failure is wrapped with the Spanish prefix, and it too stops Update before any
  // report.
  EXPECT_EQ(got.error().message(),
            "no se pudo actualizar el lanzador: bin/launcher.exe: hash mismatch");
  EXPECT_TRUE(messages.empty());
}

TEST(CleanupOldLauncher, DeletesTheOldSiblingOfTheRunningExecutable) {
  // Works on the real test binary, since cleanupOldLauncher looks beside the running executable.
  auto exe = platform::executablePath();
  ASSERT_TRUE(exe);
  cleanupOldLauncher();  // nothing there: nothing happens
  const std::string old = *exe + ".old";
  ASSERT_TRUE(platform::writeFileReplacing(old, "previous build"));
  cleanupOldLauncher();
  // statFile succeeds with an empty optional when the file is absent.
  EXPECT_FALSE(platform::statFile(old)->has_value());
}

}  // namespace
}  // namespace ql
