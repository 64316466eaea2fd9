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
#include "patch/patcher.hpp"
#include "progress.hpp"

namespace ql::tools {

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-patch verify --dir DIR [--patch-url URL] [--json] [--cacert FILE]\n";

struct VerifyArgs {
  std::string dir;
  std::string patchUrl;
  std::string caFile;
  bool json = false;
};

// Empty on success; otherwise what is wrong with the command line.
std::string parse(int argc, char** argv, VerifyArgs& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      out.json = true;
      continue;
    }
    std::string* value = arg == "--dir"         ? &out.dir
                         : arg == "--patch-url" ? &out.patchUrl
                         : arg == "--cacert"    ? &out.caFile
                                                : nullptr;
    if (!value) return "unknown argument \"" + arg + "\"";
    if (i + 1 >= argc) return arg + " needs a value";
    *value = argv[++i];
  }
  if (out.dir.empty()) return "--dir is required";
  return {};
}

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
  VerifyArgs args;
  if (std::string problem = parse(argc, argv, args); !problem.empty()) {
    std::fprintf(stderr, "tarnwick-patch verify: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }
  auto cfg = loadConfig();
  if (!cfg) {
    std::fprintf(stderr, "invalid embedded config.json: %s\n", cfg.error().message().c_str());
    return 1;
  }
  if (!args.patchUrl.empty()) cfg->PatchURL = args.patchUrl;

  platform::HttpClientOptions http;
  http.caFile = args.caFile;
  auto patcher = NewPatcher(std::move(*cfg), args.dir, http);
  patcher->env.replacesItself = false;

  ProgressPrinter printer(ProgressPrinter::styleFor(args.json));
  auto result = patcher->Verify(
      [&](std::int64_t done, std::int64_t total, const std::string& file,
          const std::string& message) { printer.report(done, total, file, message); });
  printer.finish();
  printReport(result.report, args.json);
  if (!result.status) {
    std::fprintf(stderr, "%s\n", result.status.error().message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace ql::tools
