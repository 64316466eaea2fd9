// A Patcher over a temporary game folder, the scripted HTTP client and an injected clock:
// pauses and report intervals are counted, never waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "patch/fake_http.hpp"
#include "patch/patcher.hpp"
#include "patch/paths.hpp"
#include "test_support/temp_dir.hpp"

namespace ql::test {

class PatcherFixture : public ::testing::Test {
 public:
  static constexpr const char* kPatchUrl = "http://patch.test/patch/";
  static constexpr const char* kServer = "http://patch.test/patch";

  PatcherFixture() {
    patcher.cfg.PatchURL = kPatchUrl;
    patcher.root = dir.root();
    auto client = std::make_unique<FakeHttp>();
    http = client.get();
    patcher.client = std::move(client);
    http->onBlock = [this] { clock += blockTime; };
    patcher.env.buildVersion = "2026.0101.0000";
    patcher.env.executablePath = [this]() -> Result<std::string> { return exePath; };
    patcher.env.startProgram = [this](const std::string& program,
                                      const std::string& workDir) -> Status {
      started.emplace_back(program, workDir);
      return startResult;
    };
    patcher.env.sleep = [this](std::chrono::milliseconds pause) {
      sleeps.push_back(pause);
      clock += pause;
    };
    patcher.env.now = [this] { return clock; };
    patcher.env.wallClock = [] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(1704067200));
    };
  }

  std::string manifestUrl() const { return std::string(kServer) + "/manifest.json?t=1704067200"; }

  // Puts a file on the server and returns its manifest entry.
  FileEntry publish(const std::string& group, const std::string& path, const std::string& bytes) {
    http->files[fileUrl(kPatchUrl, group, path)] = bytes;
    return {path, static_cast<std::int64_t>(bytes.size()), sha256Hex(bytes)};
  }
  void serveManifest(const Manifest& manifest) {
    http->files[manifestUrl()] = json::encode(manifest);
  }

  TempDir dir;
  Patcher patcher;
  FakeHttp* http = nullptr;
  std::chrono::steady_clock::time_point clock{};
  std::chrono::milliseconds blockTime{0};  // the clock's advance per delivered body block
  std::vector<std::chrono::milliseconds> sleeps;
  std::string exePath;
  std::vector<std::pair<std::string, std::string>> started;
  Status startResult = ok;
};

}  // namespace ql::test
