// The parts of the file system layer that are the same on every target.
#include "platform/fs.hpp"

namespace ql::platform {

// On Windows both backslash and forward slash count as separators, so a path spelt either way
// splits the same; elsewhere only '/' does.
static bool isSep(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string joinPath(std::string_view a, std::string_view b) {
  if (b.empty()) return std::string(a);
  if (a.empty()) return std::string(b);
  std::string out(a);
  // A separator is added only when `a` does not already end in one, so joinPath("dir/", "x") gives
  // "dir/x" rather than "dir//x".
  if (!isSep(out.back())) out.push_back(kPathSep);
  out.append(b);
  return out;
}

// Steps back over the last name, then over every separator before it: "a/b//c" gives "a/b", while
// "/x" keeps its root and gives "/".
std::string parentPath(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && !isSep(path[end - 1])) --end;
  if (end == 0) return ".";
  size_t keep = end;
  while (keep > 1 && isSep(path[keep - 1])) --keep;
#ifdef _WIN32
  // For "C:\x" the trim stops at keep 2 ("C:"), and this brings back the backslash.
  if (keep == 2 && path[1] == ':') ++keep;  // "C:\" stays a root
#endif
  return std::string(path.substr(0, keep));
}

// The text after the last separator; empty when the path ends in one.
std::string fileName(std::string_view path) {
  size_t start = path.size();
  while (start > 0 && !isSep(path[start - 1])) --start;
  return std::string(path.substr(start));
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

// Closes this object's own file first, ignoring the result; the self check keeps a self-move from
// closing the file it would then keep.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

// Close errors are dropped here; callers that must know whether data reached the disk call close()
// themselves.
File::~File() { (void)close(); }

#ifdef _WIN32
// Windows runs any file with a program's name; there is no mark to set.
Status makeExecutable(const std::string&) { return ok; }
#endif

Result<std::string> readFile(const std::string& path) {
  auto file = File::open(path, File::Mode::Read);
  if (!file) return std::unexpected(file.error());
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    auto n = file->read(buffer, sizeof buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    out.append(buffer, *n);
  }
  return out;
}

Status writeFileReplacing(const std::string& path, std::string_view bytes) {
  // A leftover temp file from an earlier crash is simply truncated by WriteTruncate.
  const std::string temp = path + ".tmp";
  auto file = File::open(temp, File::Mode::WriteTruncate);
  if (!file) return std::unexpected(file.error());
  auto written = file->write(bytes.data(), bytes.size());
  // Close runs even after a failed write, so the handle is released before the temp file is
  // removed.
  auto closed = file->close();
  if (!written || !closed) {
    (void)removeFile(temp);
    // When both steps failed, the write error is the one reported.
    return written ? closed : written;
  }
  if (auto renamed = renameFile(temp, path); !renamed) {
    (void)removeFile(temp);
    return renamed;
  }
  return ok;
}

}  // namespace ql::platform
