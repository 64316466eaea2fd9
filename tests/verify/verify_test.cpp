// Verify end to end: a small game folder, a patch server held in memory, and the report that
// comes out, line by line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "platform/sha256.hpp"
#include "platform/system.hpp"
#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"
#include "verify/report.hpp"

namespace ql {
namespace {

using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::Matcher;
using ::testing::StartsWith;

// Every request URL starts with this address; FakeClient cuts it off to get the server path.
constexpr const char* kPatchUrl = "https://patch.test/patch";
// A fixed wall clock keeps the report's title line known. head() formats it through the same
// localTime and reportTimestamp.
const auto kNow = std::chrono::system_clock::from_time_t(1790000000);
// The progress message sent while base files are hashed. The callback in verify() keeps only the
// reports that carry it.
const std::string kChecking = "Revisando el juego…";

// The hex SHA-256 of the bytes, the same form that publish puts into the manifest and that the
// tests put into state.Hashes.
std::string digest(const std::string& bytes) {
  platform::Sha256 h;
  h.update(bytes.data(), bytes.size());
  return toHex(h.finish());
}

// The patch server: file bodies by their address below the patch address (query dropped), and
// statuses forced for some addresses. Honours "Range: bytes=N-".
struct FakeServer {
  // Keyed by the path after the patch address, such as /manifest.json or /files/base/data.grf.
  std::map<std::string, std::string> files;
  // A forced status takes priority over files and always comes with an empty body.
  std::map<std::string, int> statuses;
  // Every path asked for, in order, refused ones included; tests use it to check that nothing past
  // the manifest was fetched.
  std::vector<std::string> requests;
};

class FakeResponse : public platform::HttpResponse {
 public:
  FakeResponse(int status, std::string body) : status_(status), body_(std::move(body)) {}
  int status() const override { return status_; }
  // Hands out the body in pieces of at most size bytes and returns 0 once it is used up, which is
  // what ends a caller's read loop.
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, body_.size() - pos_);
    body_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  int status_;
  std::string body_;
  std::size_t pos_ = 0;
};

class FakeClient : public platform::HttpClient {
 public:
  explicit FakeClient(FakeServer& server) : server_(server) {}
  Result<std::unique_ptr<platform::HttpResponse>> get(
      const std::string& url, const platform::HttpHeaders& headers) override {
    // The url is expected to start with kPatchUrl. The query is cut off afterwards, so a query
    // string does not change which file or status is found.
    std::string path = url.substr(std::string(kPatchUrl).size());
    path = path.substr(0, path.find('?'));
    server_.requests.push_back(path);
    if (auto forced = server_.statuses.find(path); forced != server_.statuses.end())
      return std::make_unique<FakeResponse>(forced->second, "");
    auto file = server_.files.find(path);
    if (file == server_.files.end()) return std::make_unique<FakeResponse>(404, "");
    // Only the first Range header is used, and only its start offset: stoull reads the digits
    // after "=" and stops at "-". An offset at or past the end gives 416. Otherwise the reply is
    // 206 with the tail, so bytes=4- on ten bytes returns the last six.
    for (const auto& [name, value] : headers) {
      if (!equalsIgnoreCase(name, "Range")) continue;
      std::size_t offset = std::stoull(value.substr(value.find('=') + 1));
      if (offset >= file->second.size()) return std::make_unique<FakeResponse>(416, "");
      return std::make_unique<FakeResponse>(206, file->second.substr(offset));
    }
    return std::make_unique<FakeResponse>(200, file->second);
  }

 private:
  FakeServer& server_;
};

// One hashing report: the bytes hashed so far, the total to hash, and the file being hashed.
struct ProgressReport {
  std::int64_t done;
  std::int64_t total;
  std::string file;
};

// Splits on CR LF, the separator Report uses between lines. The text after the last separator is
// always pushed, so an empty report gives one empty line.
std::vector<std::string> linesOf(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(report.substr(start, end - start));
  lines.push_back(report.substr(start));
  return lines;
}

class VerifyTest : public ::testing::Test {
 protected:
  // dir is declared before wine, so dir.path can be used here to point kSystemFolders at a folder
  // that does not exist, and no DirectX 9 library is found. The launcher version equals kBuild,
  // and es-cl is listed as the first language.
  VerifyTest() : wine(kSystemFolders, dir.path("wine")) {
    useFolder("Juegos/Quillmoor");
    manifest.Version = "7";
    manifest.Launcher.Version = kBuild;
    manifest.Languages = {{"es-cl", "Español"}, {"en", "English"}};
  }

  // Adds a file to the manifest and to the server.
  void publish(const std::string& group, const std::string& path, const std::string& content) {
    // The size and digest come from the content, so an installed copy matches only if it holds the
    // same bytes.
    manifest.Groups[group].push_back(
        {path, static_cast<std::int64_t>(content.size()), digest(content)});
    server.files["/files/" + group + "/" + path] = content;
  }
  // The game folder, below the test's folder ("/" between names).
  void useFolder(const std::string& relative) {
    // folder stays relative so install, installed and exists go through dir's "/" handling, while
    // root is the native path given to the patcher.
    folder = relative;
    root = dir.path(relative);
    (void)platform::makeDirs(root);
  }
  void install(const std::string& path, const std::string& content) {
    dir.write(folder + "/" + path, content);
  }
  std::string installed(const std::string& path) { return dir.read(folder + "/" + path); }
  bool exists(const std::string& path) { return dir.exists(folder + "/" + path); }

  VerifyResult verify() {
    // The manifest is encoded at each call, so changes a test makes after construction are served.
    // When manifestText is set, it is served exactly as given in place of the encoded manifest.
    server.files["/manifest.json"] = manifestText ? *manifestText : json::encode(manifest);
    // A new Patcher is built on each call, but dir, server, started and checking are shared, so a
    // second verify() in the same test sees the files the first one wrote.
    patcher = std::make_unique<Patcher>();
    patcher->cfg.PatchURL = kPatchUrl;
    patcher->cfg.ExeName = "Quillmoor.exe";
    patcher->root = root;
    patcher->state = state;
    patcher->client = std::make_unique<FakeClient>(server);
    patcher->env.buildVersion = kBuild;
    // Every outside effect goes through env: the launcher path is fixed, starting a program is
    // only recorded, and sleeping does nothing.
    patcher->env.executablePath = [this]() -> Result<std::string> { return launcherPath; };
    patcher->env.startProgram = [this](const std::string& program, const std::string&) {
      started.push_back(program);
      return ok;
    };
    patcher->env.sleep = [](std::chrono::milliseconds) {};
    // The clock moves forward by tick on every reading, so with a tick of 0 it never moves and the
    // progress throttle never lets a mid-file report through.
    patcher->env.now = [this] { return clock += tick; };
    patcher->env.wallClock = [] { return kNow; };
    patcher->env.screenSize = [this] { return screen; };
    patcher->env.replacesItself = replacesItself;
    // Only hashing reports go into checking. onProgress, when set, sees every report and can
    // change files in the middle of a run.
    return patcher->Verify([this](std::int64_t done, std::int64_t total, const std::string& file,
                                  const std::string& message) {
      if (message == kChecking) checking.push_back({done, total, file});
      if (onProgress) onProgress(file, message);
    });
  }

  // The lines every report begins with, for this machine; the free space line only by its start.
  std::vector<Matcher<std::string>> head(bool specialFolder) {
    // The order matters, because ElementsAreArray compares the report line by line.
    std::vector<Matcher<std::string>> lines{
        Eq("Quillmoor: verificación de archivos (" +
           verify::reportTimestamp(platform::localTime(kNow)) + ")"),
        Eq("Lanzador: " + std::string(kBuild)), Eq("Carpeta: " + root)};
    if (specialFolder)
      lines.push_back(
          Eq("  ATENCIÓN: la carpeta tiene tildes, ñ u otros caracteres especiales. El juego suele "
             "quedarse pegado al abrir. Mueve la carpeta a C:\\Quillmoor."));
    lines.push_back(Eq(platform::osVersionLine()));
    // Only the start of this line is checked, because the free space depends on the machine
    // running the test.
    lines.push_back(StartsWith("Espacio libre en el disco: "));
    // Always the "not installed" line, because the system folder variable points at a folder with
    // no libraries.
    lines.push_back(
        Eq("DirectX 9: NO está instalado (falta d3dx9_43.dll). Instala \"DirectX End-User Runtime "
           "(June 2010)\" de Microsoft."));
    return lines;
  }
  // Appends exact-match lines after the head lines.
  static std::vector<Matcher<std::string>> plus(std::vector<Matcher<std::string>> lines,
                                                const std::vector<std::string>& more) {
    for (const auto& line : more) lines.push_back(Eq(line));
    return lines;
  }

  static constexpr const char* kBuild = "1.4.0";
  test::TempDir dir;
  std::string folder;
  std::string root;
#ifdef _WIN32
  static constexpr const char* kSystemFolders = "SystemRoot";
#else
  static constexpr const char* kSystemFolders = "WINEPREFIX";
#endif
  test::ScopedEnv wine;  // empty system folders: no DirectX 9
  Manifest manifest;
  std::optional<std::string> manifestText;  // served in place of the manifest when set
  State state;
  FakeServer server;
  // The file is not created unless a test writes it; executablePath just returns this path.
  std::string launcherPath = dir.path("bin/tarnwick-launcher.exe");
  std::vector<std::string> started;
  // When false, a newer launcher in the manifest is neither downloaded nor started.
  bool replacesItself = true;
  platform::ScreenSize screen{1920, 1080};
  std::chrono::steady_clock::time_point clock{};
  std::chrono::milliseconds tick{0};  // how far the clock moves each time it is read
  std::vector<ProgressReport> checking;
  std::function<void(const std::string& file, const std::string& message)> onProgress;
  std::unique_ptr<Patcher> patcher;
};

// The folder name holds a non-ASCII letter, so head(true) expects the special-character warning.
// The configured 1920 x 1080 is larger than the 1600 x 900 screen, so the size warning follows.
TEST_F(VerifyTest, RepairsDamagedAndMissingBaseFilesAndWritesTheWholeReport) {
  useFolder("A\xC3\xB1o/Quillmoor");  // Año
  publish("base", "data.grf", "good data");
  publish("base", "Music.GRF", "good music");
  publish("base", "readme.txt", "published readme");
  publish("base", "movie.bik", "movie");
  publish("base", "notes.txt", "notes");
  publish("core", "Quillmoor.exe", "game");
  publish("core", "system/itemInfo.lub", "items");
  publish("lang/es-cl", "data/msg.txt", "hola");
  publish("lang/en", "data/msg.txt", "hello");
  install("data.grf", "good data");
  install("Music.GRF", "bad music");
  install("readme.txt", "a local readme that differs");
  install("Quillmoor.exe", "game");
  install("savedata/OptionInfo.lua",
          "OptionInfoList[\"ISFULLSCREENMODE\"] = 1\r\nOptionInfoList[\"WIDTH\"] = 1920\r\n"
          "OptionInfoList[\"HEIGHT\"] = 1080\r\n");
  screen = {1600, 900};
  // Gives the game executable an entry in the hash cache before the run.
  state.Hashes["Quillmoor.exe"] = {4, 1, digest("game")};

  auto result = verify();

  ASSERT_TRUE(result.status) << result.status.error().message();
  EXPECT_THAT(linesOf(result.report),
              ElementsAreArray(plus(
                  head(true),
                  {"Pantalla: 1920 x 1080, pantalla completa",
                   "  ATENCIÓN: ese tamaño no cabe en tu pantalla (1600 x 900). El juego puede "
                   "quedarse abierto sin mostrar ventana. En Opciones elige un tamaño menor y "
                   "modo ventana.",
                   "Versión publicada: 7",
                   // readme.txt is present and never hashed; movie.bik and notes.txt are missing.
                   "Archivos del juego: 2 revisados, 2 faltaban, 1 dañados", "  dañado: Music.GRF",
                   "Archivos de parches: 3 revisados y al día (idioma: es-cl)",
                   "Resultado: se repararon 3 archivos. Prueba abrir el juego."})));
  // Music.GRF is replaced and movie.bik is downloaded, while readme.txt keeps its local text
  // because base files without a hashed extension are not compared.
  EXPECT_EQ(installed("Music.GRF"), "good music");
  EXPECT_EQ(installed("movie.bik"), "movie");
  EXPECT_EQ(installed("readme.txt"), "a local readme that differs");
  EXPECT_EQ(installed("system/itemInfo.lub"), "items");
}

// The head and the unconfigured-screen line still appear, so the report has them before the
// manifest fails. Only the manifest is requested.
TEST_F(VerifyTest, ManifestThatCannotBeFetchedOrDecodedEndsTheReport) {
  struct Case {
    int status;                // 0: served as manifestText
    const char* manifestText;  // the body when served
    const char* cause;         // nullptr: whatever the decoder says
  };
  const Case cases[] = {
      {404, "", "manifest: HTTP 404"},
      {500, "", "manifest: HTTP 500"},
      {0, "<html>not json</html>", nullptr},
      {0, "{\"version\": 7}", nullptr},  // a number where a text belongs
  };
  for (const auto& c : cases) {
    // server is reset on each round, so statuses and requests from the previous case do not carry
    // over.
    server = {};
    if (c.status) server.statuses["/manifest.json"] = c.status;
    // Set for every case. For the 404 and 500 cases the forced status takes priority, so the empty
    // text is never served.
    manifestText = c.manifestText;
    auto result = verify();

    ASSERT_FALSE(result.status) << c.manifestText;
    const std::string prefix = "no se pudo contactar el servidor de parches: ";
    const std::string& message = result.status.error().message();
    ASSERT_THAT(message, StartsWith(prefix));
    if (c.cause) {
      EXPECT_EQ(message, prefix + c.cause);
    }
    // No options file is installed, so the unconfigured-screen line appears, and the error line
    // ends the report.
    EXPECT_THAT(linesOf(result.report),
                ElementsAreArray(
                    plus(head(false), {"Pantalla: sin configurar todavía. El lanzador la deja en "
                                       "modo ventana al apretar Jugar.",
                                       "ERROR: " + message})));
    EXPECT_THAT(server.requests, ElementsAreArray({"/manifest.json"}));
  }
}

TEST_F(VerifyTest, WithoutBaseFilesEverythingIsComplete) {
  publish("core", "system/itemInfo.lub", "items");
  publish("lang/en", "data/msg.txt", "hello");
  state.Lang = "xx";  // not published: the update switches to the first language
  // An unknown screen means no size warning, even though a height of 4000 would not fit on most
  // screens.
  screen = {0, 0};
  install("savedata/OptionInfo.lua", "OptionInfoList[\"HEIGHT\"] = 4000\n");

  auto result = verify();

  ASSERT_TRUE(result.status) << result.status.error().message();
  // With no base group, all three counts are 0. The game executable is missing, so the antivirus
  // warning comes before the result line.
  EXPECT_THAT(linesOf(result.report),
              ElementsAreArray(plus(
                  head(false),
                  {"Pantalla: ? x 4000, ventana", "Versión publicada: 7",
                   "Archivos del juego: 0 revisados, 0 faltaban, 0 dañados",
                   // Counted with the language held before the update: lang/xx has no files.
                   "Archivos de parches: 1 revisados y al día (idioma: es-cl)",
                   "ATENCIÓN: no está Quillmoor.exe. Puede que el antivirus lo haya borrado: "
                   "agrega la carpeta a sus exclusiones y verifica de nuevo.",
                   "Resultado: los archivos están completos. Si el juego no abre, el problema no "
                   "es de archivos: copia este informe en #bugs del Discord."})));
  // Nothing is hashed without base files, so no hashing report is sent.
  EXPECT_TRUE(checking.empty());
}

TEST_F(VerifyTest, UnsafeBasePathsAreSkippedWithoutBeingCounted) {
  publish("base", "data.grf", "good data");
  manifest.Groups["base"].push_back({"../outside.grf", 1, digest("x")});
  manifest.Groups["base"].push_back({"../absent.grf", 1, digest("x")});
  install("data.grf", "good data");
  // This is exactly where ../outside.grf points from the game folder, so the test can check that
  // the file was neither counted nor overwritten.
  dir.write("Juegos/outside.grf", "not the published content");

  auto result = verify();

  auto lines = linesOf(result.report);
  EXPECT_THAT(lines, ::testing::Contains("Archivos del juego: 1 revisados, 0 faltaban, 0 dañados"));
  EXPECT_EQ(dir.read("Juegos/outside.grf"), "not the published content");
  // The update refuses the same manifest, and its error ends the report.
  ASSERT_FALSE(result.status);
  EXPECT_EQ(lines.back(), "ERROR al reparar: " + result.status.error().message());
}

TEST_F(VerifyTest, DamagedFileThatCannotBeDeletedIsReportedOnItsOwnLine) {
  publish("base", "data.grf", "good data");
  // Writing a file inside data.grf makes data.grf a folder, so the game file can be neither hashed
  // nor deleted.
  install("data.grf/inside", "a folder where the file belongs cannot be hashed or deleted");

  auto result = verify();

  auto lines = linesOf(result.report);
  const auto counts = std::find(lines.begin(), lines.end(),
                                "Archivos del juego: 1 revisados, 0 faltaban, 1 dañados");
  ASSERT_NE(counts, lines.end()) << result.report;
  // The deletion failure sits just before the count line, and the damaged file is named just after
  // it.
  EXPECT_THAT(*(counts - 1), StartsWith("  No se pudo borrar data.grf para repararlo: "));
  EXPECT_THAT(*(counts - 1), EndsWith(" (¿está el juego abierto?)"));
  EXPECT_EQ(*(counts + 1), "  dañado: data.grf");
  EXPECT_EQ(lines.back(), "Resultado: se repararon 1 archivos. Prueba abrir el juego.");
}

// The 503 makes the download of itemInfo.lub fail. The cache entry for it shows that a failed run
// leaves an empty hash cache in the saved state file.
TEST_F(VerifyTest, FailedRepairEndsTheReportAfterTheHashCacheWasEmptiedAndSaved) {
  publish("base", "data.grf", "good data");
  publish("core", "system/itemInfo.lub", "items");
  server.statuses["/files/core/system/itemInfo.lub"] = 503;
  install("data.grf", "good data");
  state.Hashes["system/itemInfo.lub"] = {5, 1, digest("items")};

  auto result = verify();

  ASSERT_FALSE(result.status);
  auto lines = linesOf(result.report);
  ASSERT_GE(lines.size(), 2u);
  // The base-file line comes right before the error, so the check finished before the repair
  // failed.
  EXPECT_EQ(lines[lines.size() - 2], "Archivos del juego: 1 revisados, 0 faltaban, 0 dañados");
  EXPECT_EQ(lines.back(), "ERROR al reparar: " + result.status.error().message());
  // patcher is kept after verify() returns, so its stateFile path can be read here.
  auto saved = platform::readFile(patcher->stateFile());
  ASSERT_TRUE(saved);
  State onDisk;
  ASSERT_TRUE(json::decode(*saved, onDisk));
  EXPECT_TRUE(onDisk.Hashes.empty());
}

TEST_F(VerifyTest, NewLauncherEndsTheRunWithoutTheRestOfTheReport) {
  dir.write("bin/tarnwick-launcher.exe", "old launcher");
  // The manifest names a newer launcher, so the run downloads it, starts launcherPath, and ends
  // with errLauncherRestarted right after the base-file lines.
  manifest.Launcher = {"1.5.0", "/tarnwick-launcher.exe", digest("new launcher")};
  server.files["/files/launcher/tarnwick-launcher.exe"] = "new launcher";
  publish("base", "data.grf", "good data");
  install("data.grf", "damaged");

  auto result = verify();

  ASSERT_FALSE(result.status);
  EXPECT_TRUE(result.status.error().is(errLauncherRestarted));
  EXPECT_EQ(started, std::vector<std::string>{launcherPath});
  auto lines = linesOf(result.report);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
              ElementsAreArray({"Archivos del juego: 1 revisados, 0 faltaban, 1 dañados",
                                "  dañado: data.grf"}));
}

TEST_F(VerifyTest, ToolThatNeverReplacesItselfCompletesTheRun) {
  dir.write("bin/tarnwick-launcher.exe", "old launcher");
  manifest.Launcher = {"1.5.0", "/tarnwick-launcher.exe", digest("new launcher")};
  server.files["/files/launcher/tarnwick-launcher.exe"] = "new launcher";
  // With replacesItself false, the newer launcher is ignored: the old file stays, nothing is
  // started, and the report shows the build running now.
  replacesItself = false;

  auto result = verify();

  ASSERT_TRUE(result.status) << result.status.error().message();
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(dir.read("bin/tarnwick-launcher.exe"), "old launcher");
  EXPECT_THAT(linesOf(result.report), ::testing::Contains("Lanzador: 1.4.0"));
}

TEST_F(VerifyTest, ReportsHashingProgressAtMostEvery250Milliseconds) {
  // a.grf is 3 MiB and b.dll is 2 MiB, so each file is hashed in several blocks.
  const std::string a(3 << 20, 'a');
  const std::string b(2 << 20, 'b');
  publish("base", "a.grf", a);
  publish("base", "b.dll", b);
  install("a.grf", a);
  install("b.dll", b);
  const std::int64_t total = static_cast<std::int64_t>(a.size() + b.size());

  // A clock that stands still lets only the report at the start of each file through.
  verify();
  ASSERT_EQ(checking.size(), 2u);
  EXPECT_EQ(checking[0].done, 0);
  EXPECT_EQ(checking[0].total, total);
  EXPECT_EQ(checking[0].file, "a.grf");
  // The report at the start of b.dll shows all of a.grf done, 3 << 20 bytes.
  EXPECT_EQ(checking[1].done, static_cast<std::int64_t>(a.size()));
  EXPECT_EQ(checking[1].file, "b.dll");

  // A clock that moves 300 ms at every reading lets every block through. b.dll grows after it
  // was measured, so the count is held at the total.
  checking.clear();
  // A tick of 300 ms is more than the 250 ms interval, so every reading of the clock makes a
  // report due.
  tick = std::chrono::milliseconds(300);
  onProgress = [&](const std::string& file, const std::string& message) {
    // Growing b.dll while a.grf is being hashed makes it larger than the size measured before
    // hashing began.
    if (message == kChecking && file == "a.grf") dir.write("Juegos/Quillmoor/b.dll", b + "more");
  };
  verify();
  ASSERT_GT(checking.size(), 2u);
  std::int64_t last = 0;
  for (const auto& report : checking) {
    EXPECT_EQ(report.total, total);
    EXPECT_GE(report.done, last);
    EXPECT_LE(report.done, total);
    last = report.done;
  }
  // done is held at the total even though b.dll now has more bytes, and the last report is for
  // b.dll.
  EXPECT_EQ(checking.back().done, total);
  EXPECT_EQ(checking.back().file, "b.dll");
}

}  // namespace
}  // namespace ql
