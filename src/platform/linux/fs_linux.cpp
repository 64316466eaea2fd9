/*
 * POSIX implementations of the fs.hpp functions over raw file descriptors. Every error carries the
 * operation, the path and the strerror text through sysError. File keeps the descriptor in
 * handle_, where -1 means closed: open() fills it, read() and write() retry on EINTR, and close()
 * resets it before closing so a second close or the destructor does nothing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs.hpp"

namespace ql::platform {

// The default `errno` is read at the call, so callers build the error before any other call can
// change it; the text looks like "open /x: No such file or directory".
static Error sysError(const char* op, const std::string& path, int err = errno) {
  return Error(std::string(op) + " " + path + ": " + std::strerror(err));
}

Result<std::optional<FileInfo>> statFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means some part of the path is a file, which is also treated as nothing being there.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<FileInfo>();
    return std::unexpected(sysError("stat", path));
  }
  FileInfo info;
  info.size = st.st_size;
  // Seconds times 10^9 plus the nanoseconds: 2 s and 5 ns give 2000000005.
  info.modTimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.isDirectory = S_ISDIR(st.st_mode);
  return std::optional<FileInfo>(info);
}

Status makeDirs(const std::string& path) {
  if (path.empty()) return ok;
  struct stat st;
  // An existing folder is success; an existing non-folder fails with ENOTDIR.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return ok;
    return std::unexpected(sysError("mkdir", path, ENOTDIR));
  }
  std::string parent = parentPath(path);
  // Recursion stops at "." (a relative name with no folder part) and at "/"; the equality check
  // stops a root that is its own parent.
  if (parent != path && parent != "." && parent != "/")
    if (auto r = makeDirs(parent); !r) return r;
  // EEXIST is accepted so a folder made by someone else between the stat and the mkdir is not an
  // error.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    return std::unexpected(sysError("mkdir", path));
  return ok;
}

Status removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(sysError("remove", path));
  return ok;
}

Status removeDir(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return std::unexpected(sysError("rmdir", path));
  return ok;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Status renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return std::unexpected(sysError("rename", from + " " + to));
  return ok;
}

Status makeExecutable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(sysError("stat", path));
  // Execute wherever read is allowed, as a freshly installed program would have it.
  const mode_t mode = st.st_mode | ((st.st_mode & 0444) >> 2);
  // The mask drops the file type bits that st_mode also holds.
  if (::chmod(path.c_str(), mode & 07777) != 0) return std::unexpected(sysError("chmod", path));
  return ok;
}

Result<File> File::open(const std::string& path, Mode mode) {
  // O_CLOEXEC keeps these descriptors out of programs started through exec.
  int flags = O_CLOEXEC;
  mode_t perms = 0644;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::WriteAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    // The permissions apply only when the file is created, and the process umask still removes
    // bits.
    case Mode::ReadWriteTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; perms = 0666; break;
  }
  int fd = ::open(path.c_str(), flags, perms);
  if (fd < 0) return std::unexpected(sysError("open", path));
  File f;
  f.handle_ = fd;
  f.path_ = path;
  return f;
}

Result<std::size_t> File::read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    // A short read is returned as it is; callers loop until read() gives 0.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(sysError("read", path_));
  }
}

Status File::write(const char* data, std::size_t size) {
  // Loops over partial writes until every byte is written.
  while (size > 0) {
    ssize_t n = ::write(static_cast<int>(handle_), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(sysError("write", path_));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return ok;
}

Status File::close() {
  if (handle_ < 0) return ok;
  int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (::close(fd) != 0) return std::unexpected(sysError("close", path_));
  return ok;
}

}  // namespace ql::platform
