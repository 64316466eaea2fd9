// `tarnwick-patch options`: the game options of a game folder from the command line.
#pragma once

namespace ql::tools {

// argv[0] is the command's own name ("options"), as a program's main receives its name.
// Exit status: 0 on success, 1 on failure (the message on stderr), 2 for a usage error.
int runOptions(int argc, char** argv);

}  // namespace ql::tools
