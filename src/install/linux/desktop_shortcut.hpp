// The Linux desktop shortcut: a desktop entry on the desktop and in the applications menu.
#pragma once

#include <string>

#include "config/config.hpp"

namespace ql {

struct ShortcutPlaces {
  std::string desktopDir;       // the XDG desktop folder
  std::string applicationsDir;  // $XDG_DATA_HOME/applications
  std::string iconFile;         // where the launcher's icon is saved
};

// The places of the current user.
ShortcutPlaces userShortcutPlaces(const Config& cfg);

// Saves the icon and "<folderName>.desktop" (executable, so desktops offer to start it) in both
// folders, creating them as needed. Failures are ignored: a missing shortcut never stops the
// installation.
void saveShortcut(const std::string& target, const std::string& workDir, const Config& cfg,
                  const ShortcutPlaces& places);

}  // namespace ql
