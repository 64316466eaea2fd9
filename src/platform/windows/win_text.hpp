// Helpers of the Windows platform layer: text is UTF-8 inside the launcher and UTF-16 only at
// the Windows calls, and system error codes become readable messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace ql::platform::win {

// Invalid UTF-8 becomes U+FFFD, so a converted path is never silently cut short.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

// The system's text for a Windows error code (no trailing line break); "Windows error N" when the
// system has none. `module` names a DLL whose message table holds the code (WinHTTP's
// codes live in winhttp.dll), or is empty for the system's own table.
std::string errorText(std::uint32_t code, const wchar_t* module = nullptr);
// "op target: text of code".
Error sysError(std::string_view op, std::string_view target, std::uint32_t code);

// A FILETIME value (100 ns units since 1601-01-01 UTC) as nanoseconds since 1970-01-01 UTC.
std::int64_t fileTimeToUnixNs(std::uint64_t fileTime);

// The command line that makes a program's standard argument parsing give back exactly
// `args`: each argument quoted when it is empty or holds a space, tab or double quote, with
// backslashes doubled only where they precede a double quote.
std::wstring quoteCommandLine(const std::vector<std::wstring>& args);

}  // namespace ql::platform::win
