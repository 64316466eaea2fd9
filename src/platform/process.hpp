#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace ql::platform {

// Full path of the running executable.
Result<std::string> executablePath();

// Starts `program` with `args` (each passed as one argument, never through a shell) in
// `workDir` (empty: the current folder), without waiting for it.
Status startDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir);

// The program's arguments in UTF-8, the program's name first. On Windows they come from the
// UTF-16 command line: the C runtime's argv is in the ANSI code page, which cannot hold every
// name. Elsewhere they are argv itself.
std::vector<std::string> commandLineArguments(int argc, char** argv);

std::optional<std::string> getEnv(const std::string& name);
void setEnv(const std::string& name, const std::string& value);

}  // namespace ql::platform
