// The page operations of App and the background tasks they start.
#include "app/app.hpp"

#include <exception>
#include <thread>

#include "core/text.hpp"
#include "platform/desktop.hpp"
#include "platform/fs.hpp"
#include "window/host.hpp"

namespace ql {

namespace {

// The languages offered when the patch server gives none.
std::vector<Language> defaultLanguages() {
  return {{"es-cl", "Español chileno"}, {"en", "English"}};
}

void postQuit(HostWindow* view) {
  if (view) view->postToUiThread([view] { view->quitMessageLoop(); });
}

enum class Task { Update, Verify };

// Runs one update or verification on a thread of its own. The caller has set `busy`; the task
// clears it when it ends, after its last callback has been posted.
void startTask(App& app, Task task) {
  {
    std::lock_guard lock(app.mu);
    if (app.busy) return;
    app.busy = true;
  }
  if (task == Task::Verify) {
    // The report names the screen size. The toolkit may only be asked on the UI thread, so
    // the task gets the size seen when the check was requested.
    const platform::ScreenSize screen = app.screenSize();
    app.patcher.env.screenSize = [screen] { return screen; };
  }
  auto run = [&app, task] {
    struct ClearBusy {
      App& app;
      ~ClearBusy() {
        std::lock_guard lock(app.mu);
        app.busy = false;
      }
    } clearBusy{app};

    progressFunc progress = [&app](std::int64_t done, std::int64_t total,
                                   const std::string& file, const std::string& message) {
      app.emit("onProgress", json::write(Progress{done, total, file, message}));
    };
    Status result = ok;
    std::optional<std::string> report;
    if (task == Task::Update) {
      result = app.patcher.Update(progress);
    } else {
      VerifyResult verified = app.patcher.Verify(progress);
      result = verified.status;
      report = std::move(verified.report);
    }
    // The new launcher is already running: this one closes and tells the page nothing.
    if (!result && result.error().is(errLauncherRestarted)) {
      postQuit(app.view);
      return;
    }
    if (report) app.emit("onVerified", *report);
    if (!result)
      app.emit("onError", result.error().message());
    else
      app.emit("onReady", app.patcher.state.Lang);
  };
  try {
    std::thread(std::move(run)).detach();
  } catch (const std::exception&) {
    // No thread: no task. Leave the launcher ready for the next request.
    std::lock_guard lock(app.mu);
    app.busy = false;
  }
}

}  // namespace

uiState App::getState() {
  uiState s{cfg.ServerTitle, std::string(buildVersion), cfg.SiteURL, patcher.state.Lang,
            defaultLanguages(), std::nullopt, false};
  if (auto manifest = patcher.FetchManifest()) {
    s.Online = true;
    if (!(*manifest)->Languages.empty()) s.Languages = (*manifest)->Languages;
    s.News = (*manifest)->News;
  }
  return s;
}

void App::startUpdate() { startTask(*this, Task::Update); }

void App::verifyFiles() { startTask(*this, Task::Verify); }

Status App::setLanguage(const std::string& id) {
  {
    std::lock_guard lock(mu);
    if (busy) return fail("espera a que termine la actualización");
  }
  patcher.state.Lang = id;
  if (auto saved = patcher.saveState(); !saved) return saved;
  startUpdate();
  return ok;
}

Status App::play() {
  (void)firstRunOptions();  // the game starts with or without them
  const std::string path = platform::joinPath(root, cfg.ExeName);
  if (auto started = platform::startGame(path, root); !started)
    return std::unexpected(
        Error::wrap(strf("no se pudo iniciar %s: ", cfg.ExeName), started.error()));
  postQuit(view);
  return ok;
}

Status App::openURL(const std::string& url) {
  const std::string site = trimTrailing(cfg.SiteURL, '/');
  // An empty site would turn every local path into an allowed address.
  const bool allowed =
      !site.empty() && (startsWith(url, site + "/") || url == cfg.SiteURL);
  if (!allowed) return fail("enlace no permitido");
  return platform::openInBrowser(url);
}

void App::dragWindow() {
  if (view) view->postToUiThread([v = view] { v->beginMoveDrag(); });
}

void App::minimizeWindow() {
  if (view) view->postToUiThread([v = view] { v->minimize(); });
}

void App::closeWindow() { postQuit(view); }

void App::emit(const std::string& name, const json::OutValue& value) {
  if (!view) return;
  std::string script = strf("window.%s && window.%s(%s)", name, name, json::dump(value));
  view->postToUiThread([v = view, script = std::move(script)] { v->evalInPage(script); });
}

}  // namespace ql
