// `tarnwick-patch serve`: a development server for a patch folder. It serves the folder's
// files with byte ranges and nothing outside the folder. Production uses any static server
// that honours Range.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/error.hpp"

namespace ql::tools {

// The file that `requestPath` (decoded, starting with "/") names under `root`, or nullopt when
// the path leaves the folder (".." segments, links that point outside) or names no regular
// file.
std::optional<std::string> servedFile(const std::string& root, const std::string& requestPath);

class DevServer {
 public:
  explicit DevServer(std::string root);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Binds host:port (port 0: any free port) and returns the bound port.
  Result<int> bind(const std::string& host, int port);
  // Serves until stop() is called from another thread; false when serving failed.
  bool serve();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ql::tools
