#include <sys/statvfs.h>
#include <sys/utsname.h>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace ql::platform {

std::optional<std::int64_t> freeSpace(const std::string& folder) {
  struct statvfs st;
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

std::string osVersionLine() {
  struct utsname u;
  if (::uname(&u) != 0) return "Linux: ?";
  // The release without its distribution suffix: "6.1.0-18-amd64" gives "6.1.0".
  std::string release = u.release;
  if (auto dash = release.find('-'); dash != std::string::npos) release.resize(dash);
  return std::string(u.sysname) + ": " + release;
}

bool directX9Present() {
  // Games for Windows run here through Wine; the library lives in the prefix's system folders.
  std::string prefix = getEnv("WINEPREFIX").value_or("");
  if (prefix.empty()) prefix = joinPath(getEnv("HOME").value_or(""), ".wine");
  const std::string windows = joinPath(joinPath(prefix, "drive_c"), "windows");
  for (const char* folder : {"syswow64", "system32"}) {
    auto info = statFile(joinPath(joinPath(windows, folder), "d3dx9_43.dll"));
    if (info && *info) return true;
  }
  return false;
}

std::string tempDir() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP"})
    if (auto v = getEnv(name); v && !v->empty()) return *v;
  return "/tmp";
}

}  // namespace ql::platform
