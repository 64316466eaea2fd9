// The names and places that the installation derives from the configuration and the user's
// environment, and the texts that it shows. Pure functions: the environment comes in as a
// lookup, so the Windows and the XDG conventions are both testable on any target.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "config/config.hpp"

namespace ql {

// The install folder's name: ServerTitle without the nine characters that Windows reserves in
// file names, white space trimmed; ServerName when nothing is left.
std::string folderName(const Config& cfg);

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Where the installation puts things, under one platform's conventions.
struct InstallPlaces {
  std::string launcherFile;  // file name of the installed launcher
  std::string rememberFile;  // the file that remembers the chosen install folder
  std::string preferredDir;  // the default install folder when it is writable
  std::string fallbackDir;   // the default install folder otherwise
};

// %LOCALAPPDATA%\tarnwick-launcher\install-dir.txt, %SystemDrive%\Quillmoor ("C:" when the
// drive is unset), %LOCALAPPDATA%\Quillmoor, tarnwick-launcher.exe.
InstallPlaces windowsPlaces(const Config& cfg, const EnvLookup& env);
// $XDG_DATA_HOME/tarnwick-launcher/install-dir.txt, ~/Quillmoor, $XDG_DATA_HOME/Quillmoor,
// tarnwick-launcher.
InstallPlaces xdgPlaces(const Config& cfg, const EnvLookup& env);
// $XDG_DATA_HOME when it is an absolute path, ~/.local/share otherwise.
std::string xdgDataHome(const EnvLookup& env);
// The conventions of the platform the launcher runs on, from the process environment.
InstallPlaces nativePlaces(const Config& cfg);

// Message box flags and answers, with the values the Windows message box uses.
inline constexpr unsigned kBoxOk = 0x0;
inline constexpr unsigned kBoxYesNoCancel = 0x3;
inline constexpr unsigned kBoxIconError = 0x10;
inline constexpr unsigned kBoxIconQuestion = 0x20;
inline constexpr unsigned kBoxButtonsMask = 0xF;
inline constexpr unsigned kBoxIconMask = 0xF0;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

std::string installQuestionText(const Config& cfg, const std::string& defaultDir);
std::string notWritableText(const std::string& folder);
std::string copyFailedText(const std::string& folder, const std::string& error);
std::string browseTitle(const Config& cfg);

}  // namespace ql
