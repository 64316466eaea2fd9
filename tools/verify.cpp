// tarnwick-patch verify: the launcher's verification and repair of a game folder. The report goes
// to stdout exactly as the launcher shows it; progress goes to stderr, or with --json every
// progress report and then the report go to stdout as JSON lines.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "config/config.hpp"
#include "core/json.hpp"
#include "patch/patcher.hpp"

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

std::optional<VerifyArgs> parseArgs(int argc, char** argv) {
  VerifyArgs args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      args.json = true;
      continue;
    }
    std::string* value = arg == "--dir"         ? &args.dir
                         : arg == "--patch-url" ? &args.patchUrl
                         : arg == "--cacert"    ? &args.caFile
                                                : nullptr;
    if (value == nullptr || i + 1 >= argc) return std::nullopt;
    *value = argv[++i];
  }
  if (args.dir.empty()) return std::nullopt;
  return args;
}

struct ProgressLine {
  std::int64_t Done = 0;
  std::int64_t Total = 0;
  std::string File;
  std::string Message;
  static constexpr auto jsonFields() {
    return std::tuple{
        json::field("done", &ProgressLine::Done), json::field("total", &ProgressLine::Total),
        json::field("file", &ProgressLine::File), json::field("message", &ProgressLine::Message)};
  }
};

struct ReportLine {
  std::string Report;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("report", &ReportLine::Report)};
  }
};

void printLine(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

}  // namespace

int run_verify(int argc, char** argv) {
  auto args = parseArgs(argc, argv);
  if (!args) {
    std::fputs(kUsage, stderr);
    return 2;
  }
#ifdef _WIN32
  // The report's CR LF line breaks must reach stdout unchanged.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  auto cfg = loadConfig();
  if (!cfg) {
    std::fprintf(stderr, "%s\n", cfg.error().message().c_str());
    return 1;
  }
  if (!args->patchUrl.empty()) cfg->PatchURL = args->patchUrl;
  platform::HttpClientOptions http;
  http.caFile = args->caFile;
  auto patcher = NewPatcher(*cfg, args->dir, http);
  patcher->env.replacesItself = false;

  progressFunc progress;
  if (args->json) {
    progress = [](std::int64_t done, std::int64_t total, const std::string& file,
                  const std::string& message) {
      printLine(stdout, json::encode(ProgressLine{done, total, file, message}));
    };
  } else {
    progress = [](std::int64_t done, std::int64_t total, const std::string& file,
                  const std::string& message) {
      std::fprintf(stderr, "%s %s %lld/%lld\n", message.c_str(), file.c_str(),
                   static_cast<long long>(done), static_cast<long long>(total));
    };
  }

  auto result = patcher->Verify(progress);
  if (args->json) {
    printLine(stdout, json::encode(ReportLine{result.report}));
  } else {
    std::fwrite(result.report.data(), 1, result.report.size(), stdout);
    std::fflush(stdout);
  }
  if (!result.status) {
    std::fprintf(stderr, "%s\n", result.status.error().message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace ql::tools
