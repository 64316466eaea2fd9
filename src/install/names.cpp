/*
 * Derives the install names, places and dialog texts. folderName cleans ServerTitle, and the two
 * place builders combine it with values from the environment lookup. nativePlaces picks the
 * builder by compile target and passes the process environment. A missing variable becomes an
 * empty string, so the places are built from whatever parts remain.
 */
#include "install/names.hpp"

#include <string_view>

#include "install/paths.hpp"
#include "platform/process.hpp"

namespace ql {

std::string folderName(const Config& cfg) {
  // Example: the title "Quill: Moor?" keeps "Quill Moor". A title made only of reserved characters
  // and spaces trims to empty and falls back to ServerName.
  static constexpr std::string_view kReserved = "<>:\"/\\|?*";
  std::string kept;
  for (char c : cfg.ServerTitle)
    if (kReserved.find(c) == std::string_view::npos) kept.push_back(c);
  std::string name = trimSpace(kept);
  return name.empty() ? cfg.ServerName : name;
}

static std::string envValue(const EnvLookup& env, const std::string& name) {
  return env(name).value_or("");
}

InstallPlaces windowsPlaces(const Config& cfg, const EnvLookup& env) {
  const auto& paths = kWindowsPaths;
  std::string drive = envValue(env, "SystemDrive");
  // The "\" appended below makes the drive a root, so join yields "C:\<folder>" and not a path
  // relative to the drive's current folder.
  if (drive.empty()) drive = "C:";
  const std::string localAppData = envValue(env, "LOCALAPPDATA");
  return InstallPlaces{
      .launcherFile = cfg.ServerName + "-launcher.exe",
      .rememberFile =
          paths.join(paths.join(localAppData, cfg.ServerName + "-launcher"), "install-dir.txt"),
      .preferredDir = paths.join(drive + "\\", folderName(cfg)),
      .fallbackDir = paths.join(localAppData, folderName(cfg)),
  };
}

std::string xdgDataHome(const EnvLookup& env) {
  // The XDG rules ignore a relative value.
  std::string dataHome = envValue(env, "XDG_DATA_HOME");
  // Example: XDG_DATA_HOME="data" is ignored, and HOME=/home/u gives /home/u/.local/share. An
  // unset HOME gives ".local/share", relative to the current folder.
  if (!dataHome.empty() && dataHome.front() == '/') return dataHome;
  return kPosixPaths.join(envValue(env, "HOME"), ".local/share");
}

InstallPlaces xdgPlaces(const Config& cfg, const EnvLookup& env) {
  const auto& paths = kPosixPaths;
  const std::string dataHome = xdgDataHome(env);
  return InstallPlaces{
      .launcherFile = cfg.ServerName + "-launcher",
      .rememberFile =
          paths.join(paths.join(dataHome, cfg.ServerName + "-launcher"), "install-dir.txt"),
      .preferredDir = paths.join(envValue(env, "HOME"), folderName(cfg)),
      .fallbackDir = paths.join(dataHome, folderName(cfg)),
  };
}

InstallPlaces nativePlaces(const Config& cfg) {
#ifdef _WIN32
  return windowsPlaces(cfg, platform::getEnv);
#else
  return xdgPlaces(cfg, platform::getEnv);
#endif
}

std::string installQuestionText(const Config& cfg, const std::string& defaultDir) {
  return cfg.ServerTitle + " se va a instalar en:\n\n" + defaultDir +
         "\n\nEl juego ocupa unos 5 GB.\n\nSí: instalar ahí.\nNo: elegir otra carpeta.";
}

std::string notWritableText(const std::string& folder) {
  return "No se puede escribir en\n" + folder + "\n\nElige otra carpeta.";
}

std::string copyFailedText(const std::string& folder, const std::string& error) {
  return "No se pudo copiar el lanzador a\n" + folder + "\n\n" + error;
}

std::string browseTitle(const Config& cfg) {
  return "Elige dónde instalar " + cfg.ServerTitle + ". Se creará una carpeta \"" +
         folderName(cfg) + "\" adentro.";
}

}  // namespace ql
