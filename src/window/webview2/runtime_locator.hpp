// Finds the installed (Evergreen) WebView2 runtime without the SDK's loader library, as the
// runtime's public distribution notes describe: its EdgeUpdate client key (machine-wide, then
// per user) names the installed version ("pv") and the folder ("location").
#pragma once

#include <optional>
#include <string>

namespace ql::webview2 {

// The runtime's client key under HKEY_LOCAL_MACHINE (32-bit view) and HKEY_CURRENT_USER.
inline constexpr wchar_t kMachineClientKey[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t kUserClientKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The runtime library for an installed version, or nullopt when the values describe no
// installation (a missing, empty or "0.0.0.0" version, or no folder).
std::optional<std::wstring> runtimeLibraryPath(const std::wstring& location,
                                               const std::wstring& version);

// The runtime library of the first installation found that exists on disk.
std::optional<std::wstring> findInstalledRuntime();

}  // namespace ql::webview2
