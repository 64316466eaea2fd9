// What the update and verify commands share: their command line and the engine they drive.
#pragma once

#include <memory>
#include <string>

#include "core/error.hpp"
#include "patch/patcher.hpp"
#include "progress.hpp"

namespace ql::tools {

struct EngineArgs {
  std::string dir;
  std::string patchUrl;
  std::string lang;  // only where the command takes --lang
  std::string caFile;
  bool json = false;
};

// Parses --dir DIR [--patch-url URL] [--lang ID] [--json] [--cacert FILE]; --lang only when
// `takesLang`. Empty on success, otherwise what is wrong with the command line.
std::string parseEngineArgs(int argc, char** argv, bool takesLang, EngineArgs& out);

// The engine for args.dir with the compiled-in configuration, the patch address and CA file
// of the command line, and without self-update: the tool never replaces its own file.
Result<std::unique_ptr<Patcher>> toolPatcher(const EngineArgs& args);

// A progress callback that hands every report to `printer`.
progressFunc printingTo(ProgressPrinter& printer);

}  // namespace ql::tools
