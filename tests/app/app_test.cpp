// App's page operations with a recording window host, against the in-process HTTP server.
#include "app/app.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include "app/bindings.hpp"
#include "core/text.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"
#include "test_support/http_server.hpp"
#include "test_support/temp_dir.hpp"
#include "window/host.hpp"

namespace ql {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Records what the App asks of the window. Posted work waits until the test runs it, as the
// UI thread's loop would.
class FakeHost : public HostWindow {
 public:
  // Calls whose effects no test checks are no-ops.
  void setFixedClientSize(int, int) override {}
  void* hostWindowHandle() override { return nullptr; }
  // Names are recorded in call order, which BindsTheElevenOperationsInOrder compares against.
  Status bindOperation(const std::string& name, BoundOperation) override {
    bound.push_back(name);
    return ok;
  }
  void loadPage(const std::string&) override {}
  void runMessageLoop() override {}
  // The App may post from its task thread, so only queuing happens here, under mu_; nothing runs
  // until the test calls runPosted.
  void postToUiThread(std::function<void()> work) override {
    std::lock_guard lock(mu_);
    posted_.push_back(std::move(work));
  }
  // Scripts and window-action names share one list, so the tests can check the order in which the
  // two kinds of effect interleave.
  void evalInPage(const std::string& script) override { events.push_back(script); }
  void quitMessageLoop() override { events.push_back("quit"); }
  void requestWindowClose() override { events.push_back("close"); }
  void makeFrameless() override {}
  void beginMoveDrag() override { events.push_back("drag"); }
  void minimize() override { events.push_back("minimize"); }

  // Lets a test check that a refused call posted nothing at all.
  size_t pending() {
    std::lock_guard lock(mu_);
    return posted_.size();
  }
  // Runs the posted work in order, as the loop would.
  void runPosted() {
    // Items are popped under the lock and run unlocked, so work that posts more work is also run
    // within the same call.
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mu_);
        if (posted_.empty()) return;
        work = std::move(posted_.front());
        posted_.pop_front();
      }
      work();
    }
  }

  std::vector<std::string> bound;
  std::vector<std::string> events;  // scripts, and the window actions by name

 private:
  std::mutex mu_;
  std::deque<std::function<void()>> posted_;
};

// Forwards to a real client once the gate opens, so a test can hold a task mid-way.
class GatedClient : public platform::HttpClient {
 public:
  explicit GatedClient(std::shared_future<void> gate)
      : gate_(std::move(gate)), inner_(platform::makeHttpClient()) {}
  Result<std::unique_ptr<platform::HttpResponse>> get(const std::string& url,
                                                      const platform::HttpHeaders& h) override {
    // Every get blocks until the test fulfils gate; a shared_future allows any number of waits on
    // the one promise.
    gate_.wait();
    return inner_->get(url, h);
  }

 private:
  std::shared_future<void> gate_;
  std::unique_ptr<platform::HttpClient> inner_;
};

// Produces the hex digest the manifest must carry for the launcher bytes the server serves.
std::string sha256Hex(const std::string& bytes) {
  platform::Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return toHex(sha.finish());
}

class AppTest : public ::testing::Test {
 protected:
  // PatchURL points at the in-process server's /patch/, so manifest.json and the files the
  // manifest names resolve there.
  AppTest() {
    cfg.ServerName = "tarnwick";
    cfg.ServerTitle = "Quillmoor";
    cfg.SiteURL = "https://quillmoor.example";
    cfg.PatchURL = server.url("/patch/");
    cfg.ExeName = "Quillmoor.exe";
    open();
  }
  // Rebuilds the patcher and the App over the same game folder; tests call it again after changing
  // what is on disk.
  void open() {
    patcher = NewPatcher(cfg, dir.path("game"));
    app = std::make_unique<App>(cfg, dir.path("game"), *patcher);
    app->view = &host;
  }
  // Replaces the patcher's HTTP client, so the running task blocks on its first request until
  // gate.set_value(); gate is one promise, so a test can open it only once.
  void holdRequests() {
    patcher->client = std::make_unique<GatedClient>(gate.get_future().share());
  }
  void serveManifest(const std::string& json) { server.setFile("/patch/manifest.json", json); }
  // Waits for the running task to end: it clears busy after posting its last step.
  void waitForTask() {
    for (;;) {
      {
        std::lock_guard lock(app->mu);
        if (!app->busy) return;
      }
      std::this_thread::yield();
    }
  }
  bool busy() {
    std::lock_guard lock(app->mu);
    return app->busy;
  }

  test::HttpTestServer server;
  test::TempDir dir;
  Config cfg;
  FakeHost host;
  std::promise<void> gate;
  std::unique_ptr<Patcher> patcher;
  std::unique_ptr<App> app;
};

// A 404 for the manifest makes the state offline: the default language list is kept and news is
// null.
TEST_F(AppTest, GetStateOffline) {
  server.setFault("/patch/manifest.json", {.status = 404});
  patcher->state.Lang = "en";
  EXPECT_EQ(json::encode(app->getState()),
            R"({"title":"Quillmoor","version":"dev","siteUrl":"https://quillmoor.example",)"
            R"("lang":"en","languages":[{"id":"es-cl","label":"Español chileno"},)"
            R"({"id":"en","label":"English"}],"news":null,"online":false})");
}

TEST_F(AppTest, GetStateOnlineTakesLanguagesAndNewsFromTheManifest) {
  const struct {
    const char* manifest;
    const char* languages;
    const char* news;
  } cases[] = {
      {R"({"languages":[{"id":"es","label":"Español"}],"news":[{"title":"Hola","date":"1 ene","url":""}]})",
       R"([{"id":"es","label":"Español"}])", R"([{"title":"Hola","date":"1 ene","url":""}])"},
      // An empty language list keeps the default one; an empty news list stays empty.
      {R"({"languages":[],"news":[]})",
       R"([{"id":"es-cl","label":"Español chileno"},{"id":"en","label":"English"}])", "[]"},
      {R"({})", R"([{"id":"es-cl","label":"Español chileno"},{"id":"en","label":"English"}])",
       "null"},
  };
  // The same App serves every case, and each result follows the manifest just served, so getState
  // reads the manifest again on each call.
  for (const auto& c : cases) {
    serveManifest(c.manifest);
    auto state = json::write(app->getState());
    EXPECT_EQ(state["online"], true) << c.manifest;
    EXPECT_EQ(state["languages"].dump(), c.languages) << c.manifest;
    EXPECT_EQ(state["news"].dump(), c.news) << c.manifest;
  }
}

// The held request keeps the first task running, so busy stays true while the other calls are
// tried.
TEST_F(AppTest, OneTaskAtATime) {
  server.setFault("/patch/manifest.json", {.status = 500});
  holdRequests();
  app->startUpdate();
  EXPECT_TRUE(busy());
  app->startUpdate();  // ignored
  app->verifyFiles();  // ignored
  // setLanguage is refused while a task runs: it returns an error, the stored language stays at
  // its default, and no state file is written.
  auto refused = app->setLanguage("en");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "espera a que termine la actualización");
  EXPECT_EQ(patcher->state.Lang, "es-cl");
  EXPECT_FALSE(dir.exists("game/launcher/state.json"));

  // Opening the gate lets the held request reach the 500 reply, which the task reports through
  // onError as its last event.
  gate.set_value();
  waitForTask();
  host.runPosted();
  // A single request shows that the ignored startUpdate and verifyFiles calls started nothing.
  EXPECT_EQ(server.requestsFor("/patch/manifest.json").size(), 1u);
  ASSERT_FALSE(host.events.empty());
  EXPECT_EQ(host.events.back(),
            "window.onError && window.onError(\"no se pudo contactar el servidor de parches: "
            "manifest: HTTP 500\")");
  // No onVerified callback appears, so the ignored verifyFiles call was not queued to run later.
  for (const auto& e : host.events) EXPECT_THAT(e, ::testing::Not(HasSubstr("onVerified")));

  // busy is clear again: a new request starts a new task.
  app->startUpdate();
  waitForTask();
  EXPECT_EQ(server.requestsFor("/patch/manifest.json").size(), 2u);
}

// A manifest with no groups ends the update straight away: progress first, then exactly one
// onReady carrying the language from the manifest's list.
TEST_F(AppTest, UpdateThatEndsWellSendsOneReadyAfterItsProgress) {
  serveManifest(R"({"languages":[{"id":"en","label":"English"}],"groups":{}})");
  app->startUpdate();
  waitForTask();
  host.runPosted();
  ASSERT_GE(host.events.size(), 2u);
  EXPECT_EQ(host.events.back(), "window.onReady && window.onReady(\"en\")");
  EXPECT_THAT(host.events[host.events.size() - 2], StartsWith("window.onProgress && window.onProgress({\"done\":"));
  EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                          [](const std::string& e) { return e.find("onReady") != e.npos; }),
            1);
}

// The manifest offers a launcher newer than buildVersion whose digest matches the served bytes.
// The env hooks point the running executable at a temp file and record program starts instead of
// running them.
TEST_F(AppTest, LauncherRestartQuitsWithoutAnyCallback) {
  const std::string newLauncher = "#!/bin/sh\n";
  server.setFile("/patch/files/launcher/tarnwick-launcher", newLauncher);
  serveManifest(R"({"launcher":{"version":"2026.1010.0049","path":"tarnwick-launcher","sha256":")" +
                sha256Hex(newLauncher) + R"("}})");
  dir.write("bin/tarnwick-launcher", "old");
  std::vector<std::string> started;
  patcher->env.buildVersion = "2026.0101.0000";
  patcher->env.executablePath = [&]() -> Result<std::string> { return dir.path("bin/tarnwick-launcher"); };
  patcher->env.startProgram = [&](const std::string& program, const std::string&) -> Status {
    started.push_back(program);
    return ok;
  };
  app->startUpdate();
  waitForTask();
  host.runPosted();
  EXPECT_EQ(started.size(), 1u);
  // After the restart starts the new launcher, the only effect on the window is quitting: no
  // progress, ready or error script.
  EXPECT_THAT(host.events, ElementsAre("quit"));
}

TEST_F(AppTest, VerificationEndingInAnErrorReportsThenFails) {
  server.setFault("/patch/manifest.json", {.status = 503});
  app->verifyFiles();
  waitForTask();
  host.runPosted();
  std::vector<std::string> callbacks;
  // Progress events are filtered out, and each remaining script is cut at " &&" to keep just the
  // callback name, e.g. window.onError.
  for (const auto& e : host.events)
    if (e.find("onProgress") == e.npos) callbacks.push_back(e.substr(0, e.find(" &&")));
  EXPECT_THAT(callbacks, ElementsAre("window.onVerified", "window.onError"));
}

// A successful change writes the id to state.json and starts an update, shown by one manifest
// request.
TEST_F(AppTest, SetLanguageStoresTheIdAndStartsAnUpdate) {
  serveManifest(R"({"languages":[{"id":"es-cl","label":"x"},{"id":"en","label":"y"}]})");
  ASSERT_TRUE(app->setLanguage("en"));
  waitForTask();
  EXPECT_THAT(dir.read("game/launcher/state.json"), HasSubstr("\"en\""));
  EXPECT_EQ(server.requestsFor("/patch/manifest.json").size(), 1u);
}

// A plain file where the game folder should be makes saving fail. The new id is still kept in
// memory, but no task starts and the server sees no request.
TEST_F(AppTest, SetLanguageThatCannotBeSavedStartsNothing) {
  dir.write("game", "a file where the game folder should be");
  open();
  EXPECT_FALSE(app->setLanguage("en"));
  EXPECT_EQ(patcher->state.Lang, "en");
  EXPECT_FALSE(busy());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AppTest, EmitPostsTheCallbackScript) {
  // Progress is serialised as done, total, file and message, in that order; here 524288 of 1048576
  // bytes is half done.
  app->emit("onProgress", json::write(Progress{524288, 1048576, "data/a b.grf", "Descargando…"}));
  EXPECT_TRUE(host.events.empty());  // only posted
  host.runPosted();
  EXPECT_THAT(host.events,
              ElementsAre("window.onProgress && window.onProgress({\"done\":524288,\"total\":"
                          "1048576,\"file\":\"data/a b.grf\",\"message\":\"Descargando…\"})"));
}

// All three actions are posted rather than done during the call; closeWindow shows up as "quit",
// so the App closes by ending the message loop.
TEST_F(AppTest, WindowOperationsActAfterTheCallReturns) {
  app->dragWindow();
  app->minimizeWindow();
  app->closeWindow();
  EXPECT_TRUE(host.events.empty());
  host.runPosted();
  EXPECT_THAT(host.events, ElementsAre("drag", "minimize", "quit"));
}

TEST_F(AppTest, BindsTheElevenOperationsInOrder) {
  ASSERT_TRUE(bindPageOperations(host, *app));
  EXPECT_THAT(host.bound,
              ElementsAre("getState", "startUpdate", "verifyFiles", "setLanguage", "play",
                          "openUrl", "getOptions", "saveOptions", "dragWindow", "minimizeWindow",
                          "closeWindow"));
}

#ifndef _WIN32
// Programs the App starts are replaced by scripts on PATH that record their arguments (shell
// scripts: the Linux desktop's programs).
class DesktopTest : public AppTest {
 protected:
  // Each stub is a shell script that appends every argument, one per line, to started-<tool>.
  // Prepending tools/ to PATH makes the stubs run instead of the real programs; the destructor
  // puts PATH back.
  DesktopTest() {
    savedPath = platform::getEnv("PATH").value_or("");
    for (const char* tool : {"xdg-open", "wine"}) {
      dir.write(std::string("tools/") + tool,
                "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + dir.path("started-") + tool + "\"\n");
      (void)platform::makeExecutable(dir.path(std::string("tools/") + tool));
    }
    platform::setEnv("PATH", dir.path("tools") + ":" + savedPath);
  }
  ~DesktopTest() override { platform::setEnv("PATH", savedPath); }
  // The arguments a started tool recorded; waits for the detached process to write them.
  std::string startedWith(const std::string& tool, size_t lines) {
    for (;;) {
      std::string text = dir.read("started-" + tool);
      if (text != "<missing>" && static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
        return text;
      std::this_thread::yield();
    }
  }
  std::string savedPath;
};

// Going by the table, an address is allowed only when it starts with SiteURL exactly and
// continues, if at all, with a slash. The comparison is case-sensitive, a site ending in "//"
// still allows a single-slash path, and an empty site refuses everything.
TEST_F(DesktopTest, OpenUrlAllowsOnlyAddressesOfTheSite) {
  const struct {
    const char* site;
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://quillmoor.example", "https://quillmoor.example", true},
      {"https://quillmoor.example", "https://quillmoor.example/ranking", true},
      {"https://quillmoor.example", "https://quillmoor.example.evil.test/", false},
      {"https://quillmoor.example", "https://quillmoor.examplex", false},
      {"https://quillmoor.example", "HTTPS://quillmoor.example/ranking", false},
      {"https://quillmoor.example", "file:///etc/passwd", false},
      {"https://quillmoor.example/", "https://quillmoor.example", false},
      {"https://quillmoor.example/", "https://quillmoor.example/", true},
      {"https://quillmoor.example//", "https://quillmoor.example/wiki", true},
      {"", "/etc/passwd", false},
  };
  // The stub appends one line per opened address, so expected builds the same concatenation from
  // the allowed cases in table order.
  size_t opened = 0;
  std::string expected;
  for (const auto& c : cases) {
    app->cfg.SiteURL = c.site;
    auto r = app->openURL(c.url);
    EXPECT_EQ(r.has_value(), c.allowed) << c.site << " " << c.url;
    if (!r) {
      EXPECT_EQ(r.error().message(), "enlace no permitido");
    }
    if (c.allowed) {
      ++opened;
      expected += std::string(c.url) + "\n";
    }
  }
  // Refused addresses must never reach xdg-open: the file holds only the allowed ones.
  EXPECT_EQ(startedWith("xdg-open", opened), expected);
}

TEST_F(DesktopTest, OpenUrlPassesTheAddressAsOneArgument) {
  // Spaces, a semicolon, quotes and $( ) all come back unchanged on one line, showing the address
  // arrived as one argument with no shell expansion.
  const std::string url = "https://quillmoor.example/a b;touch x'$(id)\"";
  ASSERT_TRUE(app->openURL(url));
  EXPECT_EQ(startedWith("xdg-open", 1), url + "\n");
}

// The game is run through wine with its full path as the only argument, and then the window quits.
TEST_F(DesktopTest, PlayStartsTheGameThroughWineAndQuits) {
  dir.write("game/Quillmoor.exe", "MZ");
  ASSERT_TRUE(app->play());
  EXPECT_EQ(startedWith("wine", 1), dir.path("game/Quillmoor.exe") + "\n");
  host.runPosted();
  EXPECT_THAT(host.events, ElementsAre("quit"));
}

#endif

// With no game file the start fails with the executable's name in the message, and nothing is
// posted, so the window stays open.
TEST_F(AppTest, PlayWithoutTheGameIsRefusedAndTheWindowStays) {
  auto r = app->play();
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().message(), StartsWith("no se pudo iniciar Quillmoor.exe: "));
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
}  // namespace ql
