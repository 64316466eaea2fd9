// The engine and the update command over the real HTTP client against the in-process server
// with its fault injection. Pauses between attempts are recorded, not waited for.
#include <gtest/gtest.h>

#include "commands.hpp"
#include "patch/fake_http.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"
#include "test_support/http_server.hpp"
#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

using namespace std::chrono_literals;
using test::HttpFault;

class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() {
    Config cfg;
    cfg.PatchURL = server.url("/patch/");
    patcher = NewPatcher(cfg, dir.root(), {.caFile = {}, .stallTimeout = 500ms});
    patcher->env.buildVersion = "dev";
    patcher->env.sleep = [this](std::chrono::milliseconds pause) { sleeps.push_back(pause); };
  }

  FileEntry publish(const std::string& group, const std::string& path, std::string bytes) {
    FileEntry entry{path, static_cast<std::int64_t>(bytes.size()), test::sha256Hex(bytes)};
    server.setFile(serverPath(group, path), std::move(bytes));
    manifest.Groups[group].push_back(entry);
    return entry;
  }
  static std::string serverPath(const std::string& group, const std::string& path) {
    return "/patch/files/" + group + "/" + path;
  }
  void serveManifest() { server.setFile("/patch/manifest.json", json::encode(manifest)); }
  std::vector<std::string> rangesFor(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& r : server.requestsFor(path)) out.push_back(r.header("Range"));
    return out;
  }

  test::HttpTestServer server;
  test::TempDir dir;
  std::unique_ptr<Patcher> patcher;
  std::vector<std::chrono::milliseconds> sleeps;
  Manifest manifest;
};

TEST_F(EndToEndTest, UpdateResumesACutBaseFileAndInstallsTheRest) {
  manifest.Languages = {{"es-cl", "Español"}};
  const std::string big = test::HttpTestServer::patternBytes(0, 300000);
  publish("base", "data/my file.grf", big);
  publish("core", "core/a b.txt", "core text");
  publish("lang/es-cl", "ui/t.txt", "texto");
  server.setFault(serverPath("base", "data/my file.grf"), {.cutAfter = 100000, .times = 1});
  serveManifest();

  auto got = patcher->Update({});
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(dir.read("data/my file.grf"), big);
  EXPECT_EQ(dir.read("core/a b.txt"), "core text");
  EXPECT_EQ(dir.read("ui/t.txt"), "texto");
  EXPECT_EQ(rangesFor(serverPath("base", "data/my file.grf")),
            (std::vector<std::string>{"", "bytes=100000-"}));
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{2s});
}

TEST_F(EndToEndTest, BaseFileSurvivesStallsRefusedAndIgnoredRanges) {
  const std::string big = test::HttpTestServer::patternBytes(0, 50000);
  const FileEntry entry = publish("base", "big.grf", big);
  const std::string path = serverPath("base", "big.grf");
  const std::string dest = dir.path("big.grf");
  struct Case {
    const char* name;
    std::optional<std::string> partial;
    HttpFault fault;
    std::vector<std::string> ranges;
  };
  const Case cases[] = {
      {"stall after 1000 bytes",
       std::nullopt,
       {.stallAfter = 1000, .times = 1},
       {"", "bytes=1000-"}},
      {"range refused", big.substr(0, 20000), {.status = 416, .times = 1}, {"bytes=20000-", ""}},
      {"range ignored", big.substr(0, 20000), {.ignoreRange = true, .times = 1}, {"bytes=20000-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::removeFile(dest);
    if (c.partial) dir.write("big.grf.part", *c.partial);
    server.clearRequests();
    server.setFault(path, c.fault);
    auto got = patcher->downloadResumable(entry, dest, {});
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(dir.read("big.grf"), big);
    EXPECT_EQ(rangesFor(path), c.ranges);
  }
}

TEST_F(EndToEndTest, ManifestThroughARedirectAndItsFailures) {
  manifest.Version = "7";
  server.setFile("/elsewhere/manifest.json", json::encode(manifest));
  server.setFault("/patch/manifest.json",
                  {.status = 301, .redirectTo = "/elsewhere/manifest.json"});
  auto got = patcher->FetchManifest();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ((*got)->Version, "7");

  server.setFault("/patch/manifest.json", {.status = 503});
  got = patcher->FetchManifest();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "manifest: HTTP 503");

  server.setFile("/patch/manifest.json", json::encode(manifest));
  server.setFault("/patch/manifest.json", {.cutAfter = 5, .noContentLength = true});
  EXPECT_FALSE(patcher->FetchManifest());
  EXPECT_EQ(patcher->manifest()->Version, "7");
}

// The update command prints every report as one JSON line and exits by the contract.
class UpdateCommandTest : public EndToEndTest {
 protected:
  int runTool(std::vector<std::string> args, std::string& out, std::string& err) {
    args.insert(args.begin(), "update");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = tools::run_update(static_cast<int>(argv.size()), argv.data());
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
};

TEST_F(UpdateCommandTest, JsonLinesStoredLanguageAndExitStatuses) {
  manifest.Languages = {{"es-cl", "Español"}, {"en", "English"}};
  manifest.Launcher = {"2099.0101.0000", "launcher.exe", std::string(64, '0')};  // never fetched
  publish("core", "a.txt", "aaa");
  publish("lang/en", "ui/e.txt", "english");
  serveManifest();
  std::string out, err;
  ASSERT_EQ(
      runTool({"--dir", dir.root(), "--patch-url", server.url("/patch"), "--lang", "en", "--json"},
              out, err),
      0)
      << err;
  EXPECT_EQ(out,
            "{\"done\":0,\"total\":0,\"file\":\"\",\"message\":\"Verificando archivos…\"}\n"
            "{\"done\":0,\"total\":10,\"file\":\"a.txt\",\"message\":\"Descargando…\"}\n"
            "{\"done\":3,\"total\":10,\"file\":\"ui/e.txt\",\"message\":\"Descargando…\"}\n"
            "{\"done\":10,\"total\":10,\"file\":\"\",\"message\":\"Listo para jugar\"}\n");
  EXPECT_EQ(dir.read("ui/e.txt"), "english");
  EXPECT_TRUE(server.requestsFor("/patch/files/launcher/launcher.exe").empty());

  server.setFault("/patch/manifest.json", {.status = 404});
  EXPECT_EQ(runTool({"--dir", dir.root(), "--patch-url", server.url("/patch")}, out, err), 1);
  EXPECT_EQ(err, "no se pudo contactar el servidor de parches: manifest: HTTP 404\n");

  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"--dir"}, {"--dir", dir.root(), "--bogus"}}) {
    EXPECT_EQ(runTool(args, out, err), 2);
    EXPECT_NE(err.find("usage: tarnwick-patch update"), std::string::npos);
  }
}

}  // namespace
}  // namespace ql
