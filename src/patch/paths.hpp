// Manifest paths meet local paths and addresses only here. The safety judgement follows the
// Windows rules on every target, so one manifest is safe or unsafe everywhere alike; these
// helpers are pure string functions.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace ql::winpath {

inline bool isSep(char c) {
  return c == '\\' || c == '/';
}

// Lexical clean by the Windows rules: a leading drive ("C:") or a leading pair of separators
// (network or device path) is kept as the volume; below it runs of separators collapse, "."
// elements go, ".." removes the element before it (stays at the front of a relative path,
// disappears after a root), a trailing separator goes; an empty result is ".". The result
// uses "\\".
std::string clean(std::string_view path);

// Absolute by the Windows rules: two leading separators, or a drive letter, a colon and a
// separator.
bool isAbsolute(std::string_view path);

// The manifest path as a cleaned relative Windows path ("\\" between names), or the error
// "unsafe path in manifest: %s" when it is absolute or leads out of its folder.
Result<std::string> relative(std::string_view manifestPath);

// `base` and a cleaned relative path joined with one "\\", the whole cleaned once more.
std::string join(std::string_view base, std::string_view rel);

}  // namespace ql::winpath

namespace ql {

// The address of a published file: the patch address without trailing "/", "/files/", the
// group unescaped, "/", the escaped path.
std::string fileUrl(std::string_view patchUrl, std::string_view group,
                    std::string_view manifestPath);

}  // namespace ql
