/*
 * Converts text between the launcher's UTF-8 and the UTF-16 that Windows calls take, turns Windows
 * error codes into messages, converts file times and builds command lines. Each conversion runs
 * twice: once with a null buffer to measure, then into a string of exactly that length. errorText
 * relies on narrow, and quoteCommandLine relies on appendQuoted, which writes into one shared
 * output string.
 */
#include "platform/windows/win_text.hpp"

#include <windows.h>

#include "core/text.hpp"

namespace ql::platform::win {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  // The view's length is passed instead of -1, so no terminator is counted and nothing needs
  // trimming afterwards, unlike the null-terminated narrow of utf16.hpp.
  int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string errorText(std::uint32_t code, const wchar_t* module) {
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE source = nullptr;
  if (module) {
    source = GetModuleHandleW(module);
    flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  // With both flags set, the module's table is searched before the system's.
  flags |= FORMAT_MESSAGE_FROM_SYSTEM;
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(flags, source, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                           nullptr);
  std::string text;
  if (n > 0 && buffer) text = narrow(std::wstring_view(buffer, n));
  if (buffer) LocalFree(buffer);
  // System messages usually end in a line break; it is trimmed here together with any trailing
  // spaces.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) text = strf("Windows error %lu", static_cast<unsigned long>(code));
  return text;
}

Error sysError(std::string_view op, std::string_view target, std::uint32_t code) {
  std::string message(op);
  if (!target.empty()) message.append(" ").append(target);
  message.append(": ").append(errorText(code));
  return Error(std::move(message));
}

std::int64_t fileTimeToUnixNs(std::uint64_t fileTime) {
  // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
  constexpr std::int64_t kEpochDifference = 116444736000000000;
  // Example: 116444736010000000 is one second past the epoch in 100 ns units, giving 10000000 ×
  // 100 = 1000000000 ns.
  return (static_cast<std::int64_t>(fileTime) - kEpochDifference) * 100;
}

static void appendQuoted(std::wstring& out, const std::wstring& arg) {
  // C:\a\b goes out bare, since its backslashes precede no quote. An empty argument still gets
  // quoted as "".
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    out += arg;
    return;
  }
  out.push_back(L'"');
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: double them there, and escape the quote.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows: the backslashes before it must not escape it.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
}

std::wstring quoteCommandLine(const std::vector<std::wstring>& args) {
  std::wstring out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out.push_back(L' ');
    appendQuoted(out, args[i]);
  }
  return out;
}

}  // namespace ql::platform::win
