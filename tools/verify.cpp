// tarnwick-patch verify: the launcher's verification and repair of a game folder. The report goes
// to stdout exactly as the launcher shows it (with --json as one last JSON line); the tool never
// replaces its own file.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "commands.hpp"
#include "config/config.hpp"
#include "core/json.hpp"
#include "engine_command.hpp"
#include "patch/patcher.hpp"

namespace ql::tools {

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-patch verify --dir DIR [--patch-url URL] [--json] [--cacert FILE]\n";

void printReport(const std::string& report, bool asJson) {
  if (asJson) {
    json::OutValue line = json::OutValue::object();
    line["report"] = report;
    std::printf("%s\n", json::dump(line).c_str());
  } else {
#ifdef _WIN32
    // The report's CR LF line breaks must reach stdout unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::fwrite(report.data(), 1, report.size(), stdout);
  }
  std::fflush(stdout);
}

}  // namespace

int run_verify(int argc, char** argv) {
  EngineArgs args;
  if (std::string problem = parseEngineArgs(argc, argv, false, args); !problem.empty()) {
    std::fprintf(stderr, "tarnwick-patch verify: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }
  auto patcher = toolPatcher(args);
  if (!patcher) {
    std::fprintf(stderr, "%s\n", patcher.error().message().c_str());
    return 1;
  }

  ProgressPrinter printer(ProgressPrinter::styleFor(args.json));
  auto result = (*patcher)->Verify(printingTo(printer));
  printer.finish();
  printReport(result.report, args.json);
  if (!result.status) {
    std::fprintf(stderr, "%s\n", result.status.error().message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace ql::tools
