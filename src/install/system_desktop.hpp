// The desktop of the platform the launcher runs on, and the start-up's entry into the
// install placement.
#pragma once

#include <memory>
#include <string>

#include "install/install.hpp"

namespace ql {

std::unique_ptr<InstallDesktop> systemDesktop();

// Settles where the launcher runs, with the system's dialogs; true: end the process now.
inline bool settleAtStart(const std::string& exePath, const Config& cfg) {
  return settle(exePath, cfg, *systemDesktop());
}

}  // namespace ql
