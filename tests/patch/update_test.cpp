/*
 * Tests Patcher::Update end to end against the patch server of the fixture. A manifest with base,
 * core, seed and per-language groups is served, Update plans and runs the work, and the tests
 * check the game folder, the requests made, the progress reports and the saved state. run() serves
 * the current manifest, clears the recorded reports and calls Update with a callback that records
 * each (done, total, file, message) report, so a test can run again after changing state. add()
 * both publishes a file and lists it in its manifest group, and requested() tells whether that
 * file's URL was fetched. Base files are reported in bytes first, then core, seed and pack files
 * as byte-counted jobs.
 */
#include <gtest/gtest.h>

#include "patch/patcher_fixture.hpp"
#include "platform/fs.hpp"

namespace ql {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;

// One recorded progress report; the defaulted equality and the stream operator let gtest compare
// and print vectors of them.
struct Report {
  std::int64_t done, total;
  std::string file, message;
  bool operator==(const Report&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "(" << r.done << ", " << r.total << ", \"" << r.file << "\", \"" << r.message
            << "\")";
}

const char* const kChecking = "Verificando archivos…";
const char* const kDownloading = "Descargando…";
const char* const kReady = "Listo para jugar";

class UpdateTest : public test::PatcherFixture {
 public:
  UpdateTest() {
    // es-cl is listed first, so it is the language chosen when the stored one is not offered.
    manifest.Languages = {{"es-cl", "Español"}, {"en", "English"}};
    exePath = dir.path("tarnwick-launcher.exe");
  }

  FileEntry add(const std::string& group, const std::string& path, const std::string& bytes) {
    FileEntry entry = publish(group, path, bytes);
    manifest.Groups[group].push_back(entry);
    return entry;
  }
  // Ten core files, enough for the stale-file removal to act.
  void addTenCoreFiles() {
    for (int i = 0; i < 10; ++i) {
      const std::string path = "core/f" + std::to_string(i) + ".txt";
      add("core", path, "file " + std::to_string(i));
      dir.write(path, "file " + std::to_string(i));
    }
  }
  Status run() {
    serveManifest(manifest);
    reports.clear();
    return patcher.Update([this](std::int64_t done, std::int64_t total, const std::string& file,
                                 const std::string& message) {
      reports.push_back({done, total, file, message});
    });
  }
  bool requested(const std::string& group, const std::string& path) const {
    const std::string url = fileUrl(kPatchUrl, group, path);
    return std::ranges::any_of(http->requests, [&](const auto& r) { return r.url == url; });
  }

  Manifest manifest;
  std::vector<Report> reports;
};

TEST_F(UpdateTest, InstallsWhatIsMissingOrDifferentAndReports) {
  const std::string big(1000, 'g');
  add("base", "data/big.grf", big);
  // A 400-byte partial file is left, so the base download resumes and only the remaining 600 bytes
  // are counted.
  dir.write("data/big.grf.part", big.substr(0, 400));
  add("base", "data/present.grf", "published");
  // A base file that exists is not checked against its digest and is never requested.
  dir.write("data/present.grf", "wrong but present");
  add("core", "core/a.txt", "core a");
  add("core", "core/b.txt", "core b");
  dir.write("core/b.txt", "core b");
  add("seed", "seed.ini", "seeded");
  add("seed", "kept.ini", "published seed");
  // A seed file is installed only when missing, so the player's own copy stays.
  dir.write("kept.ini", "player's own");
  // The es-cl pack file is stored under launcher/packs/es-cl and copied to its game path, while
  // the en pack is never fetched.
  add("lang/es-cl", "ui/t.txt", "texto");
  add("lang/en", "ui/en.txt", "english");

  ASSERT_TRUE(run());

  EXPECT_EQ(dir.read("data/big.grf"), big);
  EXPECT_EQ(dir.read("data/present.grf"), "wrong but present");
  EXPECT_FALSE(requested("base", "data/present.grf"));
  EXPECT_EQ(dir.read("core/a.txt"), "core a");
  EXPECT_FALSE(requested("core", "core/b.txt"));
  EXPECT_EQ(dir.read("seed.ini"), "seeded");
  EXPECT_EQ(dir.read("kept.ini"), "player's own");
  EXPECT_EQ(dir.read("launcher/packs/es-cl/ui/t.txt"), "texto");
  EXPECT_EQ(dir.read("ui/t.txt"), "texto");
  EXPECT_FALSE(requested("lang/en", "ui/en.txt"));

  const std::int64_t jobs = 6 + 6 + 5;  // core a, seed.ini, the pack file
  // The job total is the byte sum of the three files fetched as jobs: 6, 6 and 5. Each job report
  // carries the bytes done before that file, and the base report's total is the 600 bytes left
  // after the partial file, shown as 0 MB.
  const std::vector<Report> want{
      {0, 0, "", kChecking},
      {0, 600, "data/big.grf", "Instalando el juego (0 MB)…"},
      {0, jobs, "core/a.txt", kDownloading},
      {6, jobs, "seed.ini", kDownloading},
      {12, jobs, "ui/t.txt", kDownloading},
      {jobs, jobs, "", kReady},
  };
  EXPECT_EQ(reports, want);

  // Saved: a downloaded file has no cache entry; a file hashed and found right keeps one.
  Patcher saved;
  saved.root = dir.root();
  saved.loadState();
  EXPECT_EQ(saved.state.Lang, "es-cl");
  EXPECT_EQ(saved.state.Hashes.count("core/a.txt"), 0u);
  EXPECT_EQ(saved.state.Hashes.count("core/b.txt"), 1u);
  // Pack files are cached under the key lang/<id>:<path>.
  EXPECT_EQ(saved.state.Hashes.count("lang/es-cl:ui/t.txt"), 0u);
}

TEST_F(UpdateTest, NothingToDoStillReportsAndSaves) {
  // Even with an empty manifest the checking and ready reports are sent and the state file is
  // written.
  ASSERT_TRUE(run());
  const std::vector<Report> want{{0, 0, "", kChecking}, {0, 0, "", kReady}};
  EXPECT_EQ(reports, want);
  EXPECT_TRUE(dir.exists("launcher/state.json"));
}

TEST_F(UpdateTest, StoredLanguageFallsBackToTheFirstOffered) {
  add("lang/es-cl", "ui/t.txt", "texto");
  patcher.state.Lang = "fr";
  ASSERT_TRUE(run());
  EXPECT_EQ(patcher.state.Lang, "es-cl");
  EXPECT_EQ(dir.read("ui/t.txt"), "texto");

  // With no languages offered, the stored language is kept as it is.
  manifest.Languages.clear();
  patcher.state.Lang = "fr";
  ASSERT_TRUE(run());
  EXPECT_EQ(patcher.state.Lang, "fr");
}

TEST_F(UpdateTest, DownloadedCoreFileIsHashedOnceOnTheNextRun) {
  add("core", "core/a.txt", "core a");
  ASSERT_TRUE(run());
  EXPECT_EQ(patcher.state.Hashes.count("core/a.txt"), 0u);
  // The second run hashes the file already present instead of downloading it, which creates the
  // cache entry the first run left out.
  ASSERT_TRUE(run());
  EXPECT_EQ(patcher.state.Hashes.count("core/a.txt"), 1u);
  EXPECT_EQ(http->requests.size(), 3u);  // manifest, file, manifest
}

TEST_F(UpdateTest, PackFileWinsOverTheCoreFileOfTheSamePath) {
  // The pack copy is written after the core file, so the game path ends with the pack text and the
  // core file is fetched again on every run.
  add("core", "ui/t.txt", "core version");
  add("lang/es-cl", "ui/t.txt", "pack version");
  for (int i = 0; i < 2; ++i) {
    http->requests.clear();
    ASSERT_TRUE(run());
    EXPECT_TRUE(requested("core", "ui/t.txt"));  // the game file never matches the core digest
    EXPECT_EQ(dir.read("ui/t.txt"), "pack version");
  }
}

TEST_F(UpdateTest, ProgressIsThrottledPerFile) {
  // Blocks arrive 100 bytes at a time, each taking 100 ms.
  http->blockSize = 100;
  blockTime = 100ms;
  const std::string big(1000, 'g');
  add("base", "data/big.grf", big);
  dir.write("data/big.grf.part", big.substr(0, 400));
  // The server ignores the range: 1000 bytes arrive for 600 announced.
  http->script[fileUrl(kPatchUrl, "base", "data/big.grf")].push_back(FakeReply{200, big});
  add("core", "core/a.txt", std::string(1000, 'c'));

  ASSERT_TRUE(run());
  const char* installing = "Instalando el juego (0 MB)…";
  // Base files: more than 200 ms (every third block); done never above the total.
  // Jobs: more than 100 ms (every second block). Exactly at the limit is not enough.
  const std::vector<Report> want{
      {0, 0, "", kChecking},
      {0, 600, "data/big.grf", installing},
      {300, 600, "data/big.grf", installing},
      {600, 600, "data/big.grf", installing},
      {600, 600, "data/big.grf", installing},
      {0, 1000, "core/a.txt", kDownloading},
      {200, 1000, "core/a.txt", kDownloading},
      {400, 1000, "core/a.txt", kDownloading},
      {600, 1000, "core/a.txt", kDownloading},
      {800, 1000, "core/a.txt", kDownloading},
      {1000, 1000, "core/a.txt", kDownloading},
      {1000, 1000, "", kReady},
  };
  EXPECT_EQ(reports, want);
}

TEST_F(UpdateTest, BaseTotalLeavesOutContinuablePartialFiles) {
  add("base", "a.grf", std::string(1000, 'a'));
  dir.write("a.grf.part", std::string(1000, 'a'));  // complete: only hashed and moved
  add("base", "b.grf", std::string(100, 'b'));
  dir.write("b.grf.part", std::string(150, 'x'));  // too long: starts over, not subtracted
  // baseJobs returns the planned base files and their byte total: both files are planned, but the
  // complete partial file adds nothing left to fetch and the too-long one counts its whole 100
  // bytes.
  auto planned = patcher.baseJobs(manifest);
  ASSERT_TRUE(planned);
  EXPECT_EQ(planned->first.size(), 2u);
  EXPECT_EQ(planned->second, 100);
  ASSERT_TRUE(run());
  EXPECT_FALSE(requested("base", "a.grf"));
  EXPECT_EQ(dir.read("b.grf"), std::string(100, 'b'));
}

TEST_F(UpdateTest, StaleFilesGoOnlyWithTenKnownPaths) {
  // The game folder is moved to dir/game so that ../outside.txt reaches a real file that must
  // survive.
  patcher.root = dir.path("game");
  auto game = [](const std::string& p) { return "game/" + p; };
  dir.write("outside.txt", "not ours");
  for (int i = 0; i < 9; ++i) {
    const std::string path = "core/f" + std::to_string(i) + ".txt";
    add("core", path, "x");
    dir.write(game(path), "x");
  }
  manifest.Removed = {"old.txt", "data/base.grf", "../outside.txt"};
  for (const char* p : {"old.txt", "data/base.grf", "gone.txt"}) dir.write(game(p), "stale");
  // gone.txt was installed by an earlier run but is not in the manifest, so it is stale too.
  patcher.state.Installed = std::vector<std::string>{"gone.txt", "../outside.txt"};

  // Nine known paths: nothing goes and Installed stays.
  ASSERT_TRUE(run());
  EXPECT_TRUE(dir.exists(game("old.txt")));
  EXPECT_EQ(patcher.state.Installed, (std::vector<std::string>{"gone.txt", "../outside.txt"}));

  // The pack file makes ten known paths, enough for removal: the Removed entries and gone.txt are
  // deleted, gone.txt's cache entry is dropped, the path leaving the game folder is skipped, and
  // Installed becomes the ten manifest paths.
  add("lang/es-cl", "a-pack.txt", "y");
  patcher.state.Hashes["gone.txt"] = {};
  ASSERT_TRUE(run());
  for (const char* p : {"old.txt", "data/base.grf", "gone.txt"})
    EXPECT_FALSE(dir.exists(game(p))) << p;
  EXPECT_EQ(patcher.state.Hashes.count("gone.txt"), 0u);
  EXPECT_TRUE(dir.exists("outside.txt"));
  EXPECT_TRUE(dir.exists(game("core/f0.txt")));
  ASSERT_TRUE(patcher.state.Installed);
  EXPECT_EQ(patcher.state.Installed->size(), 10u);
  EXPECT_EQ(patcher.state.Installed->front(), "a-pack.txt");  // ascending byte order
  EXPECT_TRUE(std::ranges::is_sorted(*patcher.state.Installed));
}

TEST_F(UpdateTest, ChangingLanguageRemovesTheOldPacksFiles) {
  // Switching from en to es-cl removes the en pack's file from the game folder, while its copy
  // under launcher/packs/en stays.
  addTenCoreFiles();
  add("lang/en", "ui/only-en.txt", "english");
  add("lang/es-cl", "ui/t.txt", "texto");
  patcher.state.Lang = "en";
  ASSERT_TRUE(run());
  EXPECT_EQ(dir.read("ui/only-en.txt"), "english");

  patcher.state.Lang = "es-cl";
  ASSERT_TRUE(run());
  EXPECT_FALSE(dir.exists("ui/only-en.txt"));
  EXPECT_EQ(dir.read("launcher/packs/en/ui/only-en.txt"), "english");
  EXPECT_EQ(dir.read("ui/t.txt"), "texto");
}

TEST_F(UpdateTest, LanguageIdCannotLeadOutOfTheGameFolder) {
  // The language id is checked like a file path and refused with the same unsafe-path error.
  manifest.Languages = {{"../../../x", "evil"}};
  add("lang/../../../x", "a.txt", "y");
  auto got = run();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "unsafe path in manifest: ../../../x");
}

TEST_F(UpdateTest, Errors) {
  struct Case {
    const char* name;
    std::function<void(UpdateTest&)> arrange;
    std::string error;
    bool reportsStarted;
  };
  const std::string baseUrl = fileUrl(kPatchUrl, "base", "d/b.grf");
  // A manifest failure comes before the checking report, while path checks and downloads fail
  // after it, and in every case the state file is left unwritten. A failed base download is
  // wrapped in a longer message around the last attempt's error.
  const Case cases[] = {
      {"manifest unreachable",
       [](UpdateTest& t) {
         t.http->script[t.manifestUrl()].push_back({404, ""});
       },
       "no se pudo contactar el servidor de parches: manifest: HTTP 404", false},
      {"unsafe core path", [](UpdateTest& t) { t.add("core", "../x", "x"); },
       "unsafe path in manifest: ../x", true},
      {"unsafe seed path", [](UpdateTest& t) { t.add("seed", "C:/x", "x"); },
       "unsafe path in manifest: C:/x", true},
      {"base download fails",
       [&](UpdateTest& t) {
         t.add("base", "d/b.grf", "bbb");
         // Eight 503 answers use up every attempt of the resumable download.
         for (int i = 0; i < 8; ++i) t.http->script[baseUrl].push_back({503, ""});
       },
       "la descarga del juego se interrumpió (" + baseUrl +
           ": HTTP 503). Abre el lanzador de nuevo: continúa donde quedó",
       true},
      {"core download fails",
       [](UpdateTest& t) {
         t.add("core", "c.txt", "c");
         // Removing the published file makes the server answer 404 for it.
         t.http->files.erase(fileUrl(kPatchUrl, "core", "c.txt"));
       },
       "c.txt: HTTP 404", true},
  };
  // Harness supplies the TestBody that gtest requires, so each case can build a fresh fixture with
  // its own folder and server.
  struct Harness : UpdateTest {
    void TestBody() override {}
  };
  for (const auto& c : cases) {
    Harness t;
    c.arrange(t);
    auto got = t.run();
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.error) << c.name;
    EXPECT_EQ(!t.reports.empty(), c.reportsStarted) << c.name;
    EXPECT_FALSE(t.dir.exists("launcher/state.json")) << c.name;
  }
}

}  // namespace
}  // namespace ql
