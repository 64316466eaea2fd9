#include <windows.h>

#include "core/text.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/windows/win_text.hpp"

namespace ql::platform {

ScreenSize screenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::optional<std::int64_t> freeSpace(const std::string& folder) {
  ULARGE_INTEGER available, total, totalFree;
  if (!GetDiskFreeSpaceExW(win::widen(folder).c_str(), &available, &total, &totalFree))
    return std::nullopt;
  return static_cast<std::int64_t>(available.QuadPart);
}

std::string osVersionLine() {
  // RtlGetVersion reports the real version; GetVersionEx answers what the manifest claims.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                  : nullptr;
  if (fn) fn(&info);
  return strf("Windows: %d.%d (compilación %d)", static_cast<int>(info.dwMajorVersion),
              static_cast<int>(info.dwMinorVersion), static_cast<int>(info.dwBuildNumber));
}

bool directX9Present() {
  const std::string root = getEnv("SystemRoot").value_or("");
  for (const char* folder : {"SysWOW64", "System32"}) {
    auto info = statFile(joinPath(joinPath(root, folder), "d3dx9_43.dll"));
    if (info && *info) return true;
  }
  return false;
}

LocalTime localTime(std::chrono::system_clock::time_point t) {
  // FILETIME counts 100 ns ticks since 1601; the system converts with the zone's rules of
  // that date.
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch())
                         .count() / 100 + 116444736000000000ll;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal, local;
  if (!FileTimeToSystemTime(&utc, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return {};
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
}

std::string tempDir() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return ".";
  std::string dir = win::narrow(std::wstring_view(buffer, n));
  // "C:\Users\x\AppData\Local\Temp\" without its last separator; a drive root keeps it.
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

}  // namespace ql::platform
