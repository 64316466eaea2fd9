// The update engine: manifest, local state and hash cache, transfers, self-update, update and
// verification of one game folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "config/config.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "patch/manifest.hpp"
#include "platform/http.hpp"
#include "platform/system.hpp"

namespace ql {

// One entry of the hash cache.
struct cachedHash {
  std::int64_t Size = 0;
  std::int64_t ModTime = 0;  // ns since the Unix epoch
  std::string SHA256;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("size", &cachedHash::Size),
                      json::field("modTime", &cachedHash::ModTime),
                      json::field("sha256", &cachedHash::SHA256)};
  }
};

// The launcher's persisted state, launcher/state.json in the game folder.
struct State {
  std::string Lang = "es-cl";
  std::map<std::string, cachedHash> Hashes;
  std::optional<std::vector<std::string>> Installed;
  bool ZoomDefault = false;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("lang", &State::Lang), json::field("hashes", &State::Hashes),
                      json::field("installed", &State::Installed),
                      json::field("zoomDefault", &State::ZoomDefault)};
  }
};

// Progress report: bytes done, bytes expected (0: no measure), manifest path, player's text.
using progressFunc = std::function<void(std::int64_t done, std::int64_t total,
                                        const std::string& file, const std::string& message)>;

// A byte-count callback usable as an output sink. An unset one accepts everything.
struct writerFunc {
  std::function<void(std::int64_t)> fn;
  std::size_t Write(const char* data, std::size_t size) const {
    (void)data;
    if (fn) fn(static_cast<std::int64_t>(size));
    return size;
  }
};

// What the engine takes from its surroundings. NewPatcher fills in the real ones.
struct PatcherEnv {
  std::string buildVersion;
  std::function<Result<std::string>()> executablePath;
  // Starts a program with no arguments in workDir, without waiting.
  std::function<Status(const std::string& program, const std::string& workDir)> startProgram;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::chrono::steady_clock::time_point()> now;       // report throttles
  std::function<std::chrono::system_clock::time_point()> wallClock;  // manifest address, report
  std::function<platform::ScreenSize()> screenSize;                  // the report's screen check
  // False in the companion tool: it brings the game up to date but never replaces its own file.
  bool replacesItself = true;
};

struct VerifyResult {
  std::string report;
  Status status;  // error: the reason the run stopped early
};

class Patcher {
 public:
  Config cfg;
  std::string root;
  State state;
  std::unique_ptr<platform::HttpClient> client;
  PatcherEnv env;

  // The last manifest fetched successfully, or null. Swapped as one indivisible step.
  std::shared_ptr<const Manifest> manifest() const { return manifest_.load(); }

  Result<std::shared_ptr<const Manifest>> FetchManifest();

  std::string stateFile() const;
  void loadState();
  Status saveState();
  Result<std::string> fileHash(const std::string& key, const std::string& path);

  Status download(const std::string& group, const FileEntry& entry, const writerFunc& progress,
                  const std::string& dest);
  Status downloadResumable(const FileEntry& entry, const std::string& dest,
                           const writerFunc& progress);
  Status fetchRange(const std::string& url, const std::string& partPath, std::int64_t offset,
                    const writerFunc& progress);

  // True when the new launcher was started (this process must close).
  Result<bool> selfUpdate(const Manifest& manifest);

  Status Update(const progressFunc& progress);
  bool hasLanguage(const std::string& id) const;
  Result<std::pair<std::vector<FileEntry>, std::int64_t>> baseJobs(const Manifest& manifest);
  Status applyLanguage(const Manifest& manifest);
  void removeStale(const Manifest& manifest, const std::string& langGroup);

  VerifyResult Verify(const progressFunc& progress);

 private:
  std::atomic<std::shared_ptr<const Manifest>> manifest_;
};

// A new Patcher for the game folder `root`, with a new HTTP client, the real environment and
// its state loaded.
std::unique_ptr<Patcher> NewPatcher(Config cfg, std::string root,
                                    const platform::HttpClientOptions& http = {});

// Stateless helpers of the engine.
std::string escapePath(std::string_view manifestPath);
Result<std::string> safePath(const std::string& base, const std::string& manifestPath);
Result<std::string> hashFile(const std::string& path);
Result<std::string> hashFileProgress(const std::string& path, const writerFunc& progress);
Status replaceFile(const std::string& from, const std::string& to);
Status copyFile(const std::string& source, const std::string& dest);
std::string sizeText(std::int64_t bytes);
void cleanupOldLauncher();

}  // namespace ql
