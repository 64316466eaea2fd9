// tarnwick-patch update: brings a game folder up to date, as the launcher's update does, but
// never replaces the running tool (no self-update).
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.hpp"
#include "config/config.hpp"
#include "engine_command.hpp"
#include "patch/patcher.hpp"

namespace ql::tools {

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-patch update --dir DIR [--patch-url URL] [--lang ID] [--json] "
    "[--cacert FILE]\n";

}  // namespace

int run_update(int argc, char** argv) {
  EngineArgs args;
  if (std::string problem = parseEngineArgs(argc, argv, true, args); !problem.empty()) {
    std::fprintf(stderr, "tarnwick-patch update: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }
  auto patcher = toolPatcher(args);
  if (!patcher) {
    std::fprintf(stderr, "%s\n", patcher.error().message().c_str());
    return 1;
  }

  if (!args.lang.empty()) {
    (*patcher)->state.Lang = args.lang;
    if (auto saved = (*patcher)->saveState(); !saved) {
      std::fprintf(stderr, "%s\n", saved.error().message().c_str());
      return 1;
    }
  }

  ProgressPrinter printer(ProgressPrinter::styleFor(args.json));
  auto result = (*patcher)->Update(printingTo(printer));
  printer.finish();
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace ql::tools
