// Handing things to the desktop: starting the game and opening web addresses.
#pragma once

#include <string>

#include "core/error.hpp"

namespace ql::platform {

// Starts the game executable at `path` with `workDir` as its working folder, without waiting.
// Fails, with the system's text, when the game cannot be started.
Status startGame(const std::string& path, const std::string& workDir);

// Opens `url` in the user's default browser without waiting. The address is handed over as
// one argument, never through a shell.
Status openInBrowser(const std::string& url);

}  // namespace ql::platform
