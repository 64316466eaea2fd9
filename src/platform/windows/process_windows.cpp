// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <shellapi.h>

#include "platform/process.hpp"
#include "platform/windows/win_text.hpp"

namespace ql::platform {

using win::narrow;
using win::widen;

Result<std::string> executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::unexpected(win::sysError("executable path", "", GetLastError()));
    if (n < buffer.size()) {
      buffer.resize(n);
      return narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
}

Status startDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir) {
  std::vector<std::wstring> argv{widen(program)};
  for (const auto& a : args) argv.push_back(widen(a));
  std::wstring commandLine = win::quoteCommandLine(argv);
  // A program given with a folder is started from exactly there, never searched for.
  const bool hasFolder = program.find_first_of("\\/") != std::string::npos;
  std::wstring dir = widen(workDir);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(hasFolder ? argv[0].c_str() : nullptr, commandLine.data(), nullptr, nullptr,
                      FALSE, CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi))
    return std::unexpected(win::sysError("start", program, GetLastError()));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ok;
}

std::vector<std::string> commandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; wide && i < count; ++i) out.push_back(narrow(wide[i]));
  if (wide) LocalFree(wide);
  return out;
}

std::optional<std::string> getEnv(const std::string& name) {
  // The process environment block, not the C runtime's copy: it is what setEnv changes and
  // what started programs (and the browser runtime) inherit.
  std::wstring wname = widen(name);
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

void setEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

}  // namespace ql::platform
