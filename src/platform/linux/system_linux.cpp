#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <ctime>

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
  // The version numbers of the release without the build's suffix: "6.1.0-18-amd64" and
  // "6.1.0+rpt-rpi-v8" give "6.1.0".
  std::string release = u.release;
  std::size_t end = 0;
  while (end < release.size() &&
         ((release[end] >= '0' && release[end] <= '9') || release[end] == '.'))
    ++end;
  if (end > 0) release.resize(end);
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

LocalTime localTime(std::chrono::system_clock::time_point t) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  if (::localtime_r(&seconds, &tm) == nullptr) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

std::string tempDir() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP"})
    if (auto v = getEnv(name); v && !v->empty()) return *v;
  return "/tmp";
}

}  // namespace ql::platform
