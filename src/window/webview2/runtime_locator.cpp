/*
 * Turns the runtime's registry values into the path of its browser library. findInstalledRuntime
 * reads "location" and "pv" from the machine-wide key, then the per-user key, builds a path with
 * runtimeLibraryPath, and returns the first path that exists on disk.
 */
#include "window/webview2/runtime_locator.hpp"

#include <windows.h>

namespace ql::webview2 {

std::optional<std::wstring> runtimeLibraryPath(const std::wstring& location,
                                               const std::wstring& version) {
  // The emptiness checks come first, so path.back() below always has a character to read.
  if (location.empty() || version.empty() || version == L"0.0.0.0") return std::nullopt;
  std::wstring path = location;
  if (path.back() != L'\\') path.push_back(L'\\');
  // A version with a separator could point anywhere; installed versions are dotted numbers.
  if (version.find_first_not_of(L"0123456789.") != std::wstring::npos) return std::nullopt;
  return path + version + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

// The first call returns the byte size, terminator included, and the second fills a buffer of that
// many wide characters. wcsnlen then trims at the first null. Any failure gives an empty string,
// which runtimeLibraryPath rejects.
static std::wstring readString(HKEY root, const wchar_t* key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t))
    return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
      ERROR_SUCCESS)
    return {};
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

// Machine-wide first; a key whose path is missing on disk is skipped, not treated as an error.
std::optional<std::wstring> findInstalledRuntime() {
  const std::pair<HKEY, const wchar_t*> places[] = {{HKEY_LOCAL_MACHINE, kMachineClientKey},
                                                    {HKEY_CURRENT_USER, kUserClientKey}};
  for (const auto& [root, key] : places) {
    auto path = runtimeLibraryPath(readString(root, key, L"location"), readString(root, key, L"pv"));
    if (path && GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return std::nullopt;
}

}  // namespace ql::webview2
