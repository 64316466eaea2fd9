// File system access with UTF-8 path texts. Paths use the native separator (see kPathSep);
// the core builds them with joinPath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace ql::platform {

#ifdef _WIN32
inline constexpr char kPathSep = '\\';
#else
inline constexpr char kPathSep = '/';
#endif

// `a` and `b` joined with one separator (b empty gives a).
std::string joinPath(std::string_view a, std::string_view b);
// The folder part of a path ("." when it has none).
std::string parentPath(std::string_view path);
std::string fileName(std::string_view path);

struct FileInfo {
  std::int64_t size = 0;
  // Last write time in nanoseconds since 1970-01-01 UTC (multiples of 100 on Windows).
  std::int64_t modTimeNs = 0;
  bool isDirectory = false;
};

// Metadata, following links. nullopt when nothing exists at the path; an error for any
// other failure (no access, invalid name).
Result<std::optional<FileInfo>> statFile(const std::string& path);

// Creates the folder and its missing parents (0755).
Status makeDirs(const std::string& path);
Status removeFile(const std::string& path);
// Removes a folder, only when it is empty.
Status removeDir(const std::string& path);
// True when both paths exist and name the same file, however each is spelt (links, short
// names, letter case).
bool sameFile(const std::string& a, const std::string& b);
// Renames, replacing an existing target.
Status renameFile(const std::string& from, const std::string& to);
// Lets the file be run as a program (a downloaded launcher build). Nothing to do on Windows.
Status makeExecutable(const std::string& path);

// An open file; closed by the destructor when close() was not called.
class File {
 public:
  enum class Mode {
    Read,
    WriteTruncate,      // write-only, create (0644), truncate
    WriteAppend,        // write-only, create (0644), append
    ReadWriteTruncate,  // read-write, create (0666), truncate
  };
  static Result<File> open(const std::string& path, Mode mode);

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  // Returns 0 at the end of the file.
  Result<std::size_t> read(char* buffer, std::size_t size);
  Status write(const char* data, std::size_t size);
  // Flushes and closes; a failure means the data may not have reached the disk.
  Status close();

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
};

Result<std::string> readFile(const std::string& path);
// Writes the whole text to a temporary sibling and renames it over `path`, so a crash or a
// full disk leaves the old file or the new one, never half of one.
Status writeFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace ql::platform
