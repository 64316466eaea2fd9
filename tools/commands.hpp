// The subcommands of tarnwick-patch. Each gets the arguments after the tool's name
// (argv[0] is the subcommand's name) and returns the process exit status: 0 success,
// 1 failure (message on stderr), 2 usage error.
#pragma once

namespace ql::tools {

int run_update(int argc, char** argv);
int run_verify(int argc, char** argv);
int run_serve(int argc, char** argv);
int runOptions(int argc, char** argv);

}  // namespace ql::tools
