// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <shellapi.h>

#include "platform/desktop.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/windows/win_text.hpp"

namespace ql::platform {

using win::widen;

Status startGame(const std::string& path, const std::string& workDir) {
  auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
      nullptr, L"open", widen(path).c_str(), nullptr, widen(workDir).c_str(), SW_SHOWNORMAL));
  // 32 and below are failures; the thread's last error says why, in the system's words.
  if (result <= 32) return fail(win::errorText(GetLastError()));
  return ok;
}

Status openInBrowser(const std::string& url) {
  // rundll32 from the system folder by its full path: a program of that name elsewhere (the
  // game folder, the current folder) is never the one started.
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH)
    return std::unexpected(win::sysError("start", "rundll32", GetLastError()));
  const std::string rundll32 = joinPath(win::narrow(std::wstring_view(system, n)), "rundll32.exe");
  return startDetached(rundll32, {"url.dll,FileProtocolHandler", url}, "");
}

}  // namespace ql::platform
