/*
 * Writes the Linux shortcut. userShortcutPlaces finds the desktop folder, the applications folder
 * and the icon path from GLib and the XDG data home. saveShortcut then writes the embedded icon
 * and the same desktop entry into both folders. Every write goes through saveFile, which creates
 * the parent folders and gives up silently when a step fails.
 */
#include "install/linux/desktop_shortcut.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <string_view>

#include "install/names.hpp"
#include "install/shortcut_text.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"

namespace ql {

namespace embedded {
extern const std::string_view launcherIcon;
}

ShortcutPlaces userShortcutPlaces(const Config& cfg) {
  const std::string dataHome = xdgDataHome(platform::getEnv);
  // GLib reads the desktop folder from user-dirs.dirs, with ~/Desktop when it names none.
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  return ShortcutPlaces{
      .desktopDir = desktop ? desktop : platform::joinPath(g_get_home_dir(), "Desktop"),
      .applicationsDir = platform::joinPath(dataHome, "applications"),
      .iconFile = platform::joinPath(platform::joinPath(dataHome, cfg.ServerName + "-launcher"),
                                     cfg.ServerName + "-launcher.png"),
  };
}

// When makeDirs or the write fails, the function returns without trying chmod; the chmod result
// itself is dropped.
static void saveFile(const std::string& path, std::string_view bytes, mode_t mode) {
  if (!platform::makeDirs(platform::parentPath(path))) return;
  if (platform::writeFileReplacing(path, bytes)) (void)::chmod(path.c_str(), mode);
}

void saveShortcut(const std::string& target, const std::string& workDir, const Config& cfg,
                  const ShortcutPlaces& places) {
  saveFile(places.iconFile, embedded::launcherIcon, 0644);
  const std::string entry = desktopEntry(target, workDir, places.iconFile, cfg);
  // The file name comes from folderName, so a title with reserved characters still gives a usable
  // file name; the entry's Name key keeps the raw ServerTitle.
  const std::string name = folderName(cfg) + ".desktop";
  for (const auto& dir : {places.desktopDir, places.applicationsDir})
    saveFile(platform::joinPath(dir, name), entry, 0755);
}

}  // namespace ql
