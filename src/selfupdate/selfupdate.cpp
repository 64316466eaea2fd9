// The launcher replaces its own executable when the patch server publishes another build.
#include <string_view>

#include "patch/patcher.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"

namespace ql {

Result<bool> Patcher::selfUpdate(const Manifest& manifest) {
  const LauncherInfo& published = manifest.Launcher;
  // Only equality counts: any other published build, older or newer, is installed.
  if (published.Version.empty() || published.Version == env.buildVersion) return false;
  if (env.buildVersion == "dev" || !env.replacesItself) return false;

  auto exe = env.executablePath();
  if (!exe) return std::unexpected(exe.error());
  const std::string fresh = *exe + ".new";
  std::string_view path = published.Path;
  if (path.starts_with('/')) path.remove_prefix(1);

  // The digest check of the download is what makes running the new file safe.
  FileEntry entry{std::string(path), 0, published.SHA256};
  if (auto got = download("launcher", entry, {}, fresh); !got) return std::unexpected(got.error());
  if (auto made = platform::makeExecutable(fresh); !made) return std::unexpected(made.error());

  const std::string old = *exe + ".old";
  (void)platform::removeFile(old);
  if (auto moved = platform::renameFile(*exe, old); !moved) return std::unexpected(moved.error());
  if (auto placed = platform::renameFile(fresh, *exe); !placed) {
    (void)platform::renameFile(old, *exe);
    return std::unexpected(placed.error());
  }
  if (auto started = env.startProgram(*exe, platform::parentPath(*exe)); !started)
    return std::unexpected(started.error());
  return true;
}

void cleanupOldLauncher() {
  if (auto exe = platform::executablePath()) (void)platform::removeFile(*exe + ".old");
}

}  // namespace ql
