/*
 * Starts the game and opens addresses on Linux by handing both to startDetached. A game whose name
 * ends in .exe is run through wine when a runnable wine is found on PATH; otherwise the path
 * itself is started, and addresses go to xdg-open.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text.hpp"
#include "platform/desktop.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"

namespace ql::platform {

namespace {

bool onPath(const std::string& program) {
  const std::string path = getEnv("PATH").value_or("");
  size_t start = 0;
  // The `<=` visits an empty entry after a trailing colon; empty entries are skipped rather than
  // meaning the current folder.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (!folder.empty() && ::access(joinPath(folder, program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool isWindowsProgram(const std::string& path) {
  return path.size() >= 4 && equalsIgnoreCase(std::string_view(path).substr(path.size() - 4), ".exe");
}

}  // namespace

Status startGame(const std::string& path, const std::string& workDir) {
  // Wine would start (and fail later, out of sight) for a missing file: look first.
  auto info = statFile(path);
  if (!info) return std::unexpected(info.error());
  // A missing path or a folder is reported with the ENOENT text.
  if (!*info || (*info)->isDirectory) return fail(std::strerror(ENOENT));
  if (isWindowsProgram(path) && onPath("wine")) return startDetached("wine", {path}, workDir);
  return startDetached(path, {}, workDir);
}

Status openInBrowser(const std::string& url) { return startDetached("xdg-open", {url}, ""); }

}  // namespace ql::platform
