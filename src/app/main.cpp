// The launcher's entry point: the start-up sequence, then the window's message loop.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "config/config.hpp"
#include "install/system_desktop.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "window/host.hpp"
#include "window/page.hpp"

namespace {

// Ends the process now. A background update may still be running; it must not outlive the
// objects it uses, and nothing else needs tearing down, so no destructor runs.
[[noreturn]] void endProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  endProcess(2);
}

}  // namespace

int main() {
  using namespace ql;

  cleanupOldLauncher();

  auto loaded = loadConfig();
  if (!loaded) fatal("invalid embedded config.json: " + loaded.error().message());
  const Config cfg = *loaded;

  const std::string exePath = platform::executablePath().value_or("");
  const std::string exeDir = exePath.empty() ? "." : platform::parentPath(exePath);

  std::string root = platform::getEnv("VELD_CLIENT_DIR").value_or("");
  if (root.empty()) {
    // A release build first settles where it runs: it may hand over to the installed copy
    // or install itself, and then this process ends here, before any state is read.
    if (buildVersion != "dev" && settleAtStart(exePath, cfg)) endProcess(0);
    root = exeDir;
  }

  migrateExeName(root, cfg);
  platform::setEnv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                   "--autoplay-policy=no-user-gesture-required");

  std::unique_ptr<Patcher> patcher = NewPatcher(cfg, root);
  App app(cfg, root, *patcher);
  app.enableZoomOnce();

  HostWindowSettings settings{cfg.ServerTitle, 960, 600,
                              platform::joinPath(platform::tempDir(), cfg.ServerName + "-launcher"),
                              embedded::launcherIcon};
  auto created = createHostWindow(settings);
  if (!created) {
#ifdef _WIN32
    std::fprintf(stderr, "WebView2 runtime not available\n");
#else
    std::fprintf(stderr, "cannot open the launcher window: %s\n",
                 created.error().message().c_str());
#endif
    endProcess(1);
  }
  HostWindow& host = **created;

  app.view = &host;
  host.setFixedClientSize(960, 600);
  host.makeFrameless();
  if (auto bound = bindPageOperations(host, app); !bound) {
    host.requestWindowClose();
    fatal(bound.error().message());
  }
  host.loadPage(launcherPage());
  host.runMessageLoop();
  host.requestWindowClose();
  endProcess(0);
}
