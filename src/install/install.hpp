// Install placement: a launcher started outside a game folder hands over to its installed
// copy or installs itself into a folder the player chooses. The decisions live here; the
// dialogs, the shortcut, the copy and the process start are the desktop's (InstallDesktop),
// so the same decisions run on every target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "core/error.hpp"
#include "install/paths.hpp"

namespace ql {

// What the installation asks of the desktop it runs on. Every step blocks until it is done.
class InstallDesktop {
 public:
  virtual ~InstallDesktop() = default;
  // A message box with the caption ServerTitle; flags and answer use the kBox*/kAnswer*
  // values. A box that could not be shown answers 0.
  virtual int message(const std::string& text, std::uint32_t flags, const Config& cfg) = 0;
  // The folder picker; nullopt when nothing usable was picked.
  virtual std::optional<std::string> browseFolder(const std::string& title) = 0;
  // A desktop shortcut to `target`, started in `workDir`. Failures are ignored.
  virtual void shortcut(const std::string& target, const std::string& workDir,
                        const Config& cfg) = 0;
  // Starts `program` without arguments in `workDir`, without waiting; true when it started.
  virtual bool start(const std::string& program, const std::string& workDir) = 0;
  // Copies the running launcher to `dest`, creating missing folders; on success a complete,
  // runnable copy is at `dest`.
  virtual Status copyFile(const std::string& source, const std::string& dest) = 0;
};

// True: this process must end now (another launcher took over, the player gave up, or the
// installation failed and the player was told). False: go on with the launcher's own folder
// as the game folder.
bool settle(const std::string& exePath, const Config& cfg, InstallDesktop& desktop);

bool isGameFolder(const std::string& folder, const Config& cfg);
std::string rememberFile(const Config& cfg);
// The default install folder; computing it may create the preferred folder.
std::string defaultInstallDir(const Config& cfg);
// The folder to install into for a folder the player picked: the folder itself when it already
// carries the install folder's name, the install folder inside it otherwise.
std::string installInto(const std::string& picked, const Config& cfg,
                        const PathRules& paths = kNativePaths);
// Whether a file can be created in `folder`. Creates the folder and its parents; a folder it
// created is removed again when the test fails.
bool writable(const std::string& folder);
// The folder the player chose, or nullopt when the player gave up.
std::optional<std::string> chooseInstallDir(const Config& cfg, InstallDesktop& desktop);

}  // namespace ql
