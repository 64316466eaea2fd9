// tarnwick-patch: the companion command line tool. It dispatches to one subcommand.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.hpp"
#include "platform/process.hpp"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

constexpr Command kCommands[] = {
    {"update", ql::tools::run_update,
     "update --dir DIR [--patch-url URL] [--lang ID] [--json] [--cacert FILE]"},
    {"verify", ql::tools::run_verify,
     "verify --dir DIR [--patch-url URL] [--json] [--cacert FILE]"},
    {"options", ql::tools::runOptions,
     "options get|set|first-run|zoom-once --dir DIR [--screen WxH]"},
#ifndef _WIN32  // the development server is built for Linux only
    {"serve", ql::tools::run_serve, "serve DIR [--host 127.0.0.1] [--port N]"},
#endif
};

int usage() {
  std::fputs("usage: tarnwick-patch <command> [arguments]\ncommands:\n", stderr);
  for (const auto& c : kCommands) std::fprintf(stderr, "  tarnwick-patch %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Paths and texts arrive in UTF-8 on every system (the C runtime's own arguments are in
  // the ANSI code page on Windows, which cannot hold every folder name).
  std::vector<std::string> args = ql::platform::commandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(args.size());
  argv = pointers.data();
  if (argc < 2) return usage();
  for (const auto& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "tarnwick-patch: unknown command \"%s\"\n", argv[1]);
  return usage();
}
