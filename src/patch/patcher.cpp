// The one Patcher of the launcher, wired to the real machine.
#include <thread>

#include "patch/patcher.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace ql {

namespace {

// Each member calls straight through to the platform layer or the standard library; startProgram
// passes no arguments and does not wait, and sleep blocks the calling thread.
PatcherEnv realEnv() {
  PatcherEnv env;
  env.buildVersion = std::string(ql::buildVersion);
  env.executablePath = [] { return platform::executablePath(); };
  env.startProgram = [](const std::string& program, const std::string& workDir) {
    return platform::startDetached(program, {}, workDir);
  };
  env.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  env.now = [] { return std::chrono::steady_clock::now(); };
  env.wallClock = [] { return std::chrono::system_clock::now(); };
  env.screenSize = [] { return platform::screenSize(); };
  return env;
}

}  // namespace

// root is set before loadState, which builds the state file path from it; a missing or damaged
// state file leaves the State defaults in place.
std::unique_ptr<Patcher> NewPatcher(Config cfg, std::string root,
                                    const platform::HttpClientOptions& http) {
  auto patcher = std::make_unique<Patcher>();
  patcher->cfg = std::move(cfg);
  patcher->root = std::move(root);
  patcher->client = platform::makeHttpClient(http);
  patcher->env = realEnv();
  patcher->loadState();
  return patcher;
}

}  // namespace ql
