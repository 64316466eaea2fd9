// The real launcher in a real window (its own Xvfb display) against the in-process patch
// server: the page loads, asks for the state, runs the update; the game files arrive; once the
// page is ready its start button starts the game (through a recording "wine") and the launcher
// ends with status 0. The launcher reaches the server as its HTTP proxy, so its compiled-in
// patch address stays a plain name. A screenshot of the window at rest is left in the build
// folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "core/json.hpp"
#include "core/text.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"
#include "test_support/http_server.hpp"
#include "test_support/temp_dir.hpp"

extern char** environ;

namespace ql {
namespace {

std::string sha256Hex(const std::string& bytes) {
  platform::Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return toHex(sha.finish());
}

int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LauncherEndToEnd, UpdatesTheGameAndStartsIt) {
  test::HttpTestServer server;
  test::TempDir dir;
  const std::map<std::string, std::map<std::string, std::string>> groups = {
      {"base", {{"data/base1.grf", std::string(300000, 'b')}}},
      {"core", {{"Quillmoor.exe", "MZ game"}, {"data/core.txt", "core"}}},
      {"seed", {{"savedata/seed.txt", "seed"}}},
      {"lang/es-cl", {{"data/texts.txt", "hola"}}},
      {"lang/en", {{"data/texts.txt", "hello"}}},
  };
  json::OutValue manifest = json::OutValue::object();
  manifest["version"] = "1";
  manifest["languages"] = json::OutValue::parse(
      R"([{"id":"es-cl","label":"Español chileno"},{"id":"en","label":"English"}])");
  manifest["news"] = json::OutValue::parse(
      R"([{"title":"Servidor abierto","date":"10 oct","url":"http://quillmoor.test/noticias/1"}])");
  for (const auto& [group, files] : groups) {
    for (const auto& [path, bytes] : files) {
      manifest["groups"][group].push_back(
          {{"path", path}, {"size", static_cast<std::int64_t>(bytes.size())}, {"sha256", sha256Hex(bytes)}});
      server.setFile("/patch/files/" + group + "/" + path, bytes);
    }
  }
  server.setFile("/patch/manifest.json", json::dump(manifest));
  server.setFile("/launcher/fondo", "<html><body style='background:#223'></body></html>");

  dir.write("tools/wine", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.path("wine-started") + "\"\n");
  ASSERT_TRUE(platform::makeExecutable(dir.path("tools/wine")));
  platform::setEnv("PATH", dir.path("tools") + ":" + platform::getEnv("PATH").value_or(""));
  platform::setEnv("VELD_CLIENT_DIR", dir.path("game"));
  platform::setEnv("http_proxy", server.url());
  platform::setEnv("TMPDIR", dir.root());

  std::string launcher = LAUNCHER_E2E_EXE;
  char* argv[] = {launcher.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  int status = 0;
  auto exited = [&] { return waitpid(pid, &status, WNOHANG) == pid; };

  // The update has finished once the state file is written.
  while (!dir.exists("game/launcher/state.json")) {
    ASSERT_FALSE(exited()) << "the launcher ended early, status " << status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const auto& [group, files] : groups) {
    if (group == "lang/en") continue;
    for (const auto& [path, bytes] : files) EXPECT_EQ(dir.read("game/" + path), bytes) << path;
  }
  EXPECT_EQ(dir.read("game/data/texts.txt"), "hola");

  // Let the page show its ready state, then keep a picture of it.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  EXPECT_EQ(run({"import", "-window", "root", SCREENSHOT_PATH}), 0);

  // INICIAR, at the dock's right end of the centred 960 x 600 window, is enabled only by
  // "onReady"; pressing it starts the game and ends the launcher.
  while (!exited()) {
    run({"xdotool", "mousemove", "1010", "652", "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.read("wine-started"), dir.path("game/Quillmoor.exe") + "\n");
  EXPECT_FALSE(server.requestsFor("/patch/manifest.json").empty());
}

}  // namespace
}  // namespace ql
