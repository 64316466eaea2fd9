/*
 * Shared setup for update and verify. parseEngineArgs fills EngineArgs from the command line,
 * toolPatcher turns those arguments into a Patcher built from the embedded configuration, and
 * printingTo adapts a ProgressPrinter into the engine's progress callback.
 */
#include "engine_command.hpp"

namespace ql::tools {

std::string parseEngineArgs(int argc, char** argv, bool takesLang, EngineArgs& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      out.json = true;
      continue;
    }
    // When takesLang is false, "--lang" matches no branch and falls through to nullptr, so it is
    // reported as an unknown argument. A repeated option keeps its last value.
    std::string* value = arg == "--dir"                 ? &out.dir
                         : arg == "--patch-url"         ? &out.patchUrl
                         : arg == "--lang" && takesLang ? &out.lang
                         : arg == "--cacert"            ? &out.caFile
                                                        : nullptr;
    if (!value) return "unknown argument \"" + arg + "\"";
    if (i + 1 >= argc) return arg + " needs a value";
    *value = argv[++i];
  }
  if (out.dir.empty()) return "--dir is required";
  return {};
}

Result<std::unique_ptr<Patcher>> toolPatcher(const EngineArgs& args) {
  auto cfg = loadConfig();
  if (!cfg) return std::unexpected(Error::wrap("invalid embedded config.json: ", cfg.error()));
  if (!args.patchUrl.empty()) cfg->PatchURL = args.patchUrl;
  platform::HttpClientOptions http;
  http.caFile = args.caFile;
  auto patcher = NewPatcher(std::move(*cfg), args.dir, http);
  patcher->env.replacesItself = false;
  return patcher;
}

progressFunc printingTo(ProgressPrinter& printer) {
  // The printer is captured by reference, so it must outlive every call of the returned callback.
  return [&printer](std::int64_t done, std::int64_t total, const std::string& file,
                    const std::string& message) { printer.report(done, total, file, message); };
}

}  // namespace ql::tools
