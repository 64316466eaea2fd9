#include <windows.h>

#include <algorithm>

#include "platform/fs.hpp"
#include "platform/windows/win_text.hpp"

namespace ql::platform {

using win::sysError;
using win::widen;

static HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

Result<std::optional<FileInfo>> statFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
      return std::optional<FileInfo>();
    return std::unexpected(sysError("stat", path, err));
  }
  FileInfo info;
  info.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) |
                                        data.nFileSizeLow);
  info.modTimeNs = win::fileTimeToUnixNs((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                         data.ftLastWriteTime.dwLowDateTime);
  info.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return std::optional<FileInfo>(info);
}

Status makeDirs(const std::string& path) {
  if (path.empty()) return ok;
  auto existing = statFile(path);
  if (existing && *existing) {
    if ((*existing)->isDirectory) return ok;
    return std::unexpected(sysError("mkdir", path, ERROR_ALREADY_EXISTS));
  }
  std::string parent = parentPath(path);
  if (parent != path && parent != ".")
    if (auto r = makeDirs(parent); !r) return r;
  if (!CreateDirectoryW(widen(path).c_str(), nullptr)) {
    DWORD err = GetLastError();
    if (err != ERROR_ALREADY_EXISTS) return std::unexpected(sysError("mkdir", path, err));
  }
  return ok;
}

Status removeFile(const std::string& path) {
  if (!DeleteFileW(widen(path).c_str()))
    return std::unexpected(sysError("remove", path, GetLastError()));
  return ok;
}

Status renameFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return std::unexpected(sysError("rename", from + " " + to, GetLastError()));
  return ok;
}

Result<File> File::open(const std::string& path, Mode mode) {
  DWORD access = GENERIC_WRITE;
  DWORD disposition = CREATE_ALWAYS;
  // Others may read (and rename or delete) what we write, as on every other system.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  switch (mode) {
    case Mode::Read:
      access = GENERIC_READ;
      disposition = OPEN_EXISTING;
      share |= FILE_SHARE_WRITE;
      break;
    case Mode::WriteTruncate: break;
    case Mode::WriteAppend: disposition = OPEN_ALWAYS; break;
    case Mode::ReadWriteTruncate: access = GENERIC_READ | GENERIC_WRITE; break;
  }
  HANDLE h = CreateFileW(widen(path).c_str(), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(sysError("open", path, GetLastError()));
  if (mode == Mode::WriteAppend) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) {
      DWORD err = GetLastError();
      CloseHandle(h);
      return std::unexpected(sysError("open", path, err));
    }
  }
  File f;
  f.handle_ = reinterpret_cast<std::intptr_t>(h);
  f.path_ = path;
  return f;
}

Result<std::size_t> File::read(char* buffer, std::size_t size) {
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!ReadFile(asHandle(handle_), buffer, want, &got, nullptr))
    return std::unexpected(sysError("read", path_, GetLastError()));
  return static_cast<std::size_t>(got);
}

Status File::write(const char* data, std::size_t size) {
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(asHandle(handle_), data, chunk, &written, nullptr))
      return std::unexpected(sysError("write", path_, GetLastError()));
    data += written;
    size -= written;
  }
  return ok;
}

Status File::close() {
  if (handle_ == -1) return ok;
  HANDLE h = asHandle(handle_);
  handle_ = -1;
  if (!CloseHandle(h)) return std::unexpected(sysError("close", path_, GetLastError()));
  return ok;
}

}  // namespace ql::platform
