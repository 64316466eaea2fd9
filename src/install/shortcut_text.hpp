// The texts that create a desktop shortcut: the PowerShell command of the Windows form with
// its command line, and the desktop entry of the Linux form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace ql {

// A PowerShell single-quoted string. PowerShell ends such a string at the apostrophe and at
// the typographic single quotes U+2018, U+2019, U+201A and U+201B alike, so every one of the
// five is doubled.
std::string powershellQuote(std::string_view text);
// The command that saves "<ServerTitle>.lnk" on the user's desktop, pointing at `target`
// and starting in `workDir`.
std::string shortcutCommand(const std::string& target, const std::string& workDir,
                            const Config& cfg);
// The arguments given to powershell, the command text last.
std::vector<std::string> shortcutArguments(const std::string& command);

// One argument of a Windows command line, quoted so that the program's standard argument
// parser reads it back unchanged.
std::string windowsQuoteArgument(std::string_view arg);
// The arguments joined into one command line.
std::string windowsCommandLine(const std::vector<std::string>& args);

// A value of the desktop entry type "string": backslash, line breaks and tabs escaped, a
// leading space written as \s.
std::string desktopEntryString(std::string_view value);
// One argument of a desktop entry's Exec key, before the string escapes: double-quoted, with
// '"', '`', '$' and '\' escaped and '%' doubled.
std::string desktopExecArgument(std::string_view arg);
// The launcher's desktop entry: name ServerTitle, started as `target` in `workDir`, with
// the icon file `iconPath` (no Icon key when empty).
std::string desktopEntry(const std::string& target, const std::string& workDir,
                         const std::string& iconPath, const Config& cfg);

}  // namespace ql
