// The install dialogs as the standard Windows message box and folder browser, the shortcut
// through PowerShell's WScript.Shell object.
#include <shlobj.h>
#include <windows.h>

#include <memory>

#include "install/names.hpp"
#include "install/shortcut_text.hpp"
#include "install/system_desktop.hpp"
#include "patch/patcher.hpp"
#include "platform/process.hpp"
#include "platform/windows/win_text.hpp"

namespace ql {

namespace {

using platform::win::narrow;
using platform::win::widen;

// True only for an existing non-directory; a missing path or one whose attributes cannot be read
// gives INVALID_FILE_ATTRIBUTES and so false.
bool isRegularFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// `name` looked up in the PATH folders with each of the PATHEXT extensions, in their order.
std::optional<std::wstring> findOnPath(const std::wstring& name) {
  // With no PATH variable there are no folders to search, so nothing is found.
  auto path = platform::getEnv("PATH");
  if (!path) return std::nullopt;
  std::string extensions = platform::getEnv("PATHEXT").value_or("");
  // An unset or empty PATHEXT falls back to these four extensions.
  if (extensions.empty()) extensions = ".com;.exe;.bat;.cmd";
  // Splits on semicolons, strips one pair of surrounding double quotes and drops empty entries, so
  // `C:\a;;"C:\b c"` yields `C:\a` and `C:\b c`; when no semicolon is left, substr with npos takes
  // the rest.
  const auto split = [](const std::wstring& list) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
      size_t end = list.find(L';', start);
      std::wstring part = list.substr(start, end - start);
      if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"')
        part = part.substr(1, part.size() - 2);
      if (!part.empty()) parts.push_back(part);
      if (end == std::wstring::npos) return parts;
      start = end + 1;
    }
  };
  // Folders are the outer loop, so the first folder holding any extension wins over a later
  // folder's earlier extension.
  for (std::wstring dir : split(widen(*path))) {
    // Empty entries were dropped by split, so back() is safe; the separator makes `C:\bin` plus
    // `powershell` plus `.exe` read `C:\bin\powershell.exe`.
    if (dir.back() != L'\\' && dir.back() != L'/') dir.push_back(L'\\');
    for (const std::wstring& ext : split(widen(extensions)))
      if (isRegularFile(dir + name + ext)) return dir + name + ext;
  }
  return std::nullopt;
}

struct ItemListRelease {
  // Lets unique_ptr free the item list from SHBrowseForFolderW with CoTaskMemFree.
  void operator()(ITEMIDLIST* items) const { CoTaskMemFree(items); }
};

class WindowsDesktop final : public InstallDesktop {
 public:
  int message(const std::string& text, std::uint32_t flags, const Config& cfg) override {
    // Returns MessageBoxW's button id; the caller's flags get MB_SETFOREGROUND added and the
    // caption is cfg.ServerTitle.
    return MessageBoxW(nullptr, widen(text).c_str(), widen(cfg.ServerTitle).c_str(),
                       flags | MB_SETFOREGROUND);
  }

  std::optional<std::string> browseFolder(const std::string& title) override {
    // The browser's new dialog style needs a single-threaded apartment; a thread already
    // initialised keeps its apartment, and COM stays initialised for the rest of the run.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t displayName[260] = {};
    const std::wstring wideTitle = widen(title);
    BROWSEINFOW browseInfo{};
    browseInfo.hwndOwner = nullptr;
    browseInfo.pidlRoot = nullptr;
    browseInfo.pszDisplayName = displayName;
    browseInfo.lpszTitle = wideTitle.c_str();
    browseInfo.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browseInfo.lpfn = nullptr;
    browseInfo.lParam = 0;
    // Null when the user cancels the dialog.
    std::unique_ptr<ITEMIDLIST, ItemListRelease> items(SHBrowseForFolderW(&browseInfo));
    if (!items) return std::nullopt;
    wchar_t path[520] = {};
    // A picked item with no file-system path makes SHGetPathFromIDListW fail, which also gives
    // nullopt.
    if (!SHGetPathFromIDListW(items.get(), path)) return std::nullopt;
    std::string picked = narrow(path);
    if (picked.empty()) return std::nullopt;
    return picked;
  }

  void shortcut(const std::string& target, const std::string& workDir, const Config& cfg) override {
    // Without PowerShell on PATH no shortcut is made and nothing is reported.
    const std::optional<std::wstring> powershell = findOnPath(L"powershell");
    if (!powershell) return;
    std::vector<std::string> args = shortcutArguments(shortcutCommand(target, workDir, cfg));
    // The program goes in as argument zero so windowsCommandLine quotes it as the first token of
    // the command line.
    args.insert(args.begin(), narrow(powershell->c_str()));
    std::wstring commandLine = widen(windowsCommandLine(args));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // SW_HIDE only takes effect with STARTF_USESHOWWINDOW set, so the console window stays hidden.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(powershell->c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process))
      return;
    // Blocks until PowerShell exits, so the shortcut exists once this returns; its exit code is
    // not checked and both handles are closed.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

  bool start(const std::string& program, const std::string& workDir) override {
    // True when the program started; it gets no arguments and runs in workDir.
    return platform::startDetached(program, {}, workDir).has_value();
  }

  Status copyFile(const std::string& source, const std::string& dest) override {
    // The ql:: qualifier reaches the free function instead of calling this member again.
    return ql::copyFile(source, dest);
  }
};

}  // namespace

std::unique_ptr<InstallDesktop> systemDesktop() {
  return std::make_unique<WindowsDesktop>();
}

}  // namespace ql
