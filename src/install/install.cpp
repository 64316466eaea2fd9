/*
 * Decides at start whether the launcher stays where it runs or hands over to an installed copy.
 * settle checks, in order, whether it already sits in a game folder, whether a remembered install
 * folder holds a launcher to start, and otherwise asks the user for a folder, copies itself there,
 * records the folder and makes a shortcut. A true result means this process must end; false lets
 * it run where it is. Dialogs, copying and starting go through InstallDesktop.
 */
#include "install/install.hpp"

#include "install/names.hpp"
#include "install/paths.hpp"
#include "platform/fs.hpp"

namespace ql {

namespace {

// A failed query counts as neither something nor nothing, so somethingAt and nothingAt both return
// false then.
bool somethingAt(const std::string& path) {
  auto info = platform::statFile(path);
  return info && info->has_value();
}

bool nothingAt(const std::string& path) {
  auto info = platform::statFile(path);
  return info && !info->has_value();
}

// Whether `path` names the running launcher: the same text once cleaned, or another spelling
// of the same file (a link or a short name in the path). Without the second test, a copy
// reached through a link would take itself for another copy and restart itself forever.
bool isRunningLauncher(const std::string& path, const std::string& exePath) {
  return kNativePaths.samePath(path, exePath) || platform::sameFile(path, exePath);
}

// Failures are ignored; a later run then finds no remembered folder and asks again.
void remember(const std::string& folder, const Config& cfg) {
  const std::string file = rememberFile(cfg);
  (void)platform::makeDirs(platform::parentPath(file));
  (void)platform::writeFileReplacing(file, folder);
}

}  // namespace

bool settle(const std::string& exePath, const Config& cfg, InstallDesktop& desktop) {
  // A launcher beside any game marker stays where it is.
  if (isGameFolder(platform::parentPath(exePath), cfg)) return false;

  const InstallPlaces places = nativePlaces(cfg);
  if (auto remembered = platform::readFile(places.rememberFile)) {
    const std::string folder = trimSpace(*remembered);
    // An empty or blank remember file is treated as no remembered folder.
    if (!folder.empty()) {
      const std::string installed = kNativePaths.join(folder, places.launcherFile);
      if (isRunningLauncher(installed, exePath)) return false;
      // A remembered folder without a launcher falls through to asking the user.
      if (somethingAt(installed)) return desktop.start(installed, folder);
    }
  }

  const std::optional<std::string> chosen = chooseInstallDir(cfg, desktop);
  // Cancel ends the process without installing anything.
  if (!chosen) return true;
  const std::string target = kNativePaths.join(*chosen, places.launcherFile);
  const bool elsewhere = !isRunningLauncher(target, exePath);

  // An existing file at the target is never overwritten; it is taken as the launcher and started.
  if (elsewhere && nothingAt(target)) {
    if (auto copied = desktop.copyFile(exePath, target); !copied) {
      // Nothing was at the target before: whatever a failed copy left there is incomplete
      // and must not be taken for the launcher by a later run.
      if (somethingAt(target)) (void)platform::removeFile(target);
      desktop.message(copyFailedText(*chosen, copied.error().message()), kBoxOk | kBoxIconError,
                      cfg);
      return true;
    }
  }

  // Also reached when the chosen folder holds the running launcher itself: the folder is recorded
  // and the shortcut made, and false lets this process go on.
  remember(*chosen, cfg);
  desktop.shortcut(target, *chosen, cfg);
  if (elsewhere) return desktop.start(target, *chosen);
  return false;
}

bool isGameFolder(const std::string& folder, const Config& cfg) {
  // An empty ExeName is skipped so it never tests the folder itself.
  const std::string markers[] = {"data.grf", "data.grf.part", cfg.ExeName,
                                 platform::joinPath("launcher", "state.json")};
  for (const auto& marker : markers)
    if (!marker.empty() && somethingAt(platform::joinPath(folder, marker))) return true;
  return false;
}

std::string rememberFile(const Config& cfg) {
  return nativePlaces(cfg).rememberFile;
}

std::string defaultInstallDir(const Config& cfg) {
  const InstallPlaces places = nativePlaces(cfg);
  // Testing preferredDir creates it when it can.
  return writable(places.preferredDir) ? places.preferredDir : places.fallbackDir;
}

std::string installInto(const std::string& picked, const Config& cfg, const PathRules& paths) {
  const std::string cleaned = paths.clean(picked);
  const std::string name = folderName(cfg);
  // Names are compared after foldCase: with a folder name of "Game", a picked "D:/Play/game" is
  // kept, while "D:/Play" becomes "D:/Play/Game".
  if (foldCase(paths.lastName(cleaned)) == foldCase(name)) return cleaned;
  return paths.join(cleaned, name);
}

bool writable(const std::string& folder) {
  auto before = platform::statFile(folder);
  // A failed query counts as existing, so the folder is never removed when its prior state is
  // unknown.
  const bool existed = !before || before->has_value();
  if (!platform::makeDirs(folder)) return false;
  const std::string probe = platform::joinPath(folder, ".write-test");
  if (auto file = platform::File::open(probe, platform::File::Mode::ReadWriteTruncate)) {
    (void)file->close();
    (void)platform::removeFile(probe);
    return true;
  }
  // Only a folder this call created is removed.
  if (!existed) (void)platform::removeDir(folder);
  return false;
}

std::optional<std::string> chooseInstallDir(const Config& cfg, InstallDesktop& desktop) {
  const std::string defaultDir = defaultInstallDir(cfg);
  for (;;) {
    // Loops until a writable folder or a cancel: Yes tries the default, No goes straight to the
    // folder browser, any other answer cancels.
    const int answer = desktop.message(installQuestionText(cfg, defaultDir),
                                       kBoxYesNoCancel | kBoxIconQuestion, cfg);
    if (answer == kAnswerYes) {
      if (writable(defaultDir)) return defaultDir;
      desktop.message(notWritableText(defaultDir), kBoxOk | kBoxIconError, cfg);
    } else if (answer != kAnswerNo) {
      return std::nullopt;
    }
    const std::optional<std::string> picked = desktop.browseFolder(browseTitle(cfg));
    // Closing the browser without a choice asks the question again.
    if (!picked) continue;
    const std::string folder = installInto(*picked, cfg);
    if (writable(folder)) return folder;
    desktop.message(notWritableText(folder), kBoxOk | kBoxIconError, cfg);
  }
}

}  // namespace ql
