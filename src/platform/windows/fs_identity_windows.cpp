// Folder removal and file identity for the Windows file system layer.
#include <windows.h>

#include "platform/fs.hpp"
#include "platform/windows/win_text.hpp"

namespace ql::platform {

using win::widen;

namespace {

// The volume and file index that name one file, whatever path leads to it.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Backup semantics let a folder be opened too; no access beyond attributes is asked.
  HANDLE handle = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool got = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return got;
}

}  // namespace

Status removeDir(const std::string& path) {
  if (!RemoveDirectoryW(widen(path).c_str()))
    return std::unexpected(win::sysError("rmdir", path, GetLastError()));
  return ok;
}

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!fileIdentity(a, ia) || !fileIdentity(b, ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace ql::platform
