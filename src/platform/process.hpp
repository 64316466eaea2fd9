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

std::optional<std::string> getEnv(const std::string& name);
void setEnv(const std::string& name, const std::string& value);

}  // namespace ql::platform
