// The compiled-in configuration's names, with another title where a case needs one.
#pragma once

#include <string>

#include "config/config.hpp"

namespace ql::test {

inline Config quillmoorConfig(std::string title = "Quillmoor") {
  Config cfg;
  cfg.ServerName = "tarnwick";
  cfg.ServerTitle = std::move(title);
  cfg.ExeName = "Quillmoor.exe";
  cfg.LegacyExeNames = {"tarnwick.exe"};
  return cfg;
}

}  // namespace ql::test
