// tarnwick-patch update: brings a game folder up to date, as the launcher's update does, but
// never replaces the running tool (no self-update).
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.hpp"
#include "config/config.hpp"
#include "patch/patcher.hpp"
#include "progress.hpp"

namespace ql::tools {

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-patch update --dir DIR [--patch-url URL] [--lang ID] [--json] "
    "[--cacert FILE]\n";

struct UpdateArgs {
  std::string dir;
  std::string patchUrl;
  std::string lang;
  std::string caFile;
  bool json = false;
};

// Empty on success; otherwise what is wrong with the command line.
std::string parse(int argc, char** argv, UpdateArgs& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      out.json = true;
      continue;
    }
    std::string* value = arg == "--dir"         ? &out.dir
                         : arg == "--patch-url" ? &out.patchUrl
                         : arg == "--lang"      ? &out.lang
                         : arg == "--cacert"    ? &out.caFile
                                                : nullptr;
    if (!value) return "unknown argument \"" + arg + "\"";
    if (i + 1 >= argc) return arg + " needs a value";
    *value = argv[++i];
  }
  if (out.dir.empty()) return "--dir is required";
  return {};
}

}  // namespace

int run_update(int argc, char** argv) {
  UpdateArgs args;
  if (std::string problem = parse(argc, argv, args); !problem.empty()) {
    std::fprintf(stderr, "tarnwick-patch update: %s\n%s", problem.c_str(), kUsage);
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

  if (!args.lang.empty()) {
    patcher->state.Lang = args.lang;
    if (auto saved = patcher->saveState(); !saved) {
      std::fprintf(stderr, "%s\n", saved.error().message().c_str());
      return 1;
    }
  }

  ProgressPrinter printer(ProgressPrinter::styleFor(args.json));
  auto result = patcher->Update([&](std::int64_t done, std::int64_t total,
                                    const std::string& file, const std::string& message) {
    printer.report(done, total, file, message);
  });
  printer.finish();
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace ql::tools
