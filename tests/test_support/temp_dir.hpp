// A fresh folder under the system's temporary folder, removed with everything in it at the
// end of the test.
#pragma once

#include <filesystem>
#include <random>
#include <string>

#include "platform/fs.hpp"
#include "platform/system.hpp"

namespace ql::test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    root_ = platform::joinPath(platform::tempDir(), "ql-test-" + std::to_string(rd()) +
                                                        std::to_string(rd()));
    (void)platform::makeDirs(root_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::u8path(root_), ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& root() const { return root_; }
  // `relative` uses "/" between names; the result uses the native separator.
  std::string path(const std::string& relative) const {
    std::string native = relative;
    for (auto& c : native)
      if (c == '/') c = platform::kPathSep;
    return platform::joinPath(root_, native);
  }
  void write(const std::string& relative, const std::string& bytes) const {
    std::string full = path(relative);
    (void)platform::makeDirs(platform::parentPath(full));
    (void)platform::writeFileReplacing(full, bytes);
  }
  std::string read(const std::string& relative) const {
    return platform::readFile(path(relative)).value_or("<missing>");
  }
  bool exists(const std::string& relative) const {
    auto info = platform::statFile(path(relative));
    return info && info->has_value();
  }

 private:
  std::string root_;
};

}  // namespace ql::test
