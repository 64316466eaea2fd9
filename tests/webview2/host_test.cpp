/*
 * Tests the WebView2 side of the launcher window: the centring arithmetic, building the runtime
 * library path from an install folder and version, finding a per-user runtime through the
 * registry, and refusing to create a host window when no usable runtime exists. The registry test
 * needs a machine without a runtime. It first asserts that none is found. UserRuntimeKey then
 * writes a per-user entry, a temporary folder supplies the library file, and the key is removed
 * again when each scope ends.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows/win_text.hpp"
#include "test_support/temp_dir.hpp"
#include "window/host.hpp"
#include "window/webview2/runtime_locator.hpp"
#include "window/webview2/window_geometry.hpp"

namespace ql::webview2 {
namespace {

// Centring halves the spare space with integer division, so an odd leftover rounds toward zero,
// also when it is negative.
TEST(WindowGeometry, CentringTruncatesTowardZero) {
  EXPECT_EQ(centredOnScreen(1920, 1080, 960, 600), (Point{480, 240}));
  EXPECT_EQ(centredOnScreen(0, 0, 960, 600), (Point{-480, -300}));  // no screen known
  // The spare space here is 41 by 1, which halves to 20.5 and 0.5, giving 20 and 0.
  EXPECT_EQ(centredOnScreen(1001, 601, 960, 600), (Point{20, 0}));
  // A framed window 974 wide moves right by 7 when its frame goes; one 945 wide moves left
  // by 7, not 8.
  EXPECT_EQ(centredOnRect(100, 50, 100 + 974, 50 + 639, 960, 600), (Point{107, 69}));
  // Height follows the same rule: 50 + (585 - 600) / 2 is 50 - 7 = 43.
  EXPECT_EQ(centredOnRect(100, 50, 100 + 945, 50 + 585, 960, 600), (Point{93, 43}));
}

TEST(RuntimeLocator, LibraryPathFromTheInstalledVersion) {
  EXPECT_EQ(runtimeLibraryPath(L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application",
                               L"120.0.2210.91"),
            L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91"
            L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  // A trailing backslash on the location does not produce a doubled separator.
  EXPECT_EQ(runtimeLibraryPath(L"C:\\rt\\", L"1.2"), L"C:\\rt\\1.2\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  // An all-zero version, an empty version or location, and a version that climbs out of the folder
  // all yield no path.
  EXPECT_FALSE(runtimeLibraryPath(L"C:\\rt", L"0.0.0.0"));
  EXPECT_FALSE(runtimeLibraryPath(L"C:\\rt", L""));
  EXPECT_FALSE(runtimeLibraryPath(L"", L"120.0.2210.91"));
  EXPECT_FALSE(runtimeLibraryPath(L"C:\\rt", L"..\\..\\evil"));
}

// Registers a per-user runtime installation for one test (in the test's own Wine prefix or
// user profile) and removes it afterwards.
class UserRuntimeKey {
 public:
  // Creates or opens the key under the current user, then writes the install folder as location
  // and the version as pv.
  UserRuntimeKey(const std::wstring& location, const std::wstring& version) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kUserClientKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key_,
                    nullptr);
    set(L"location", location);
    set(L"pv", version);
  }
  // The handle is closed before the key itself is deleted from the current user's hive.
  ~UserRuntimeKey() {
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, kUserClientKey);
  }

 private:
  void set(const wchar_t* name, const std::wstring& value) {
    // The byte count includes the terminating null: "1.2" is 4 wide characters, so 8 bytes.
    RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
};

TEST(RuntimeLocator, FindsAPerUserInstallationOnlyWhenItsLibraryExists) {
  // An existing runtime would make the expectations below unreachable, so the test stops here
  // instead of failing later.
  ASSERT_FALSE(findInstalledRuntime()) << "this machine has a runtime; the test needs none";
  test::TempDir dir;
  const std::wstring location = platform::win::widen(dir.root());
  {
    UserRuntimeKey key(location, L"120.0.1.2");
    EXPECT_FALSE(findInstalledRuntime());  // registered, but no library on disk
    // Only the file's existence matters to the locator; its two bytes are not a loadable library,
    // which the host check below relies on.
    dir.write("120.0.1.2/EBWebView/x64/EmbeddedBrowserWebView.dll", "MZ");
    EXPECT_EQ(findInstalledRuntime(),
              location + L"\\120.0.1.2\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    // A library that does not load is no runtime either.
    auto host = createHostWindow({.title = "Quillmoor", .dataFolder = dir.path("profile")});
    ASSERT_FALSE(host);
    EXPECT_EQ(host.error().message(), "WebView2 runtime not available");
  }
  {
    UserRuntimeKey uninstalled(location, L"0.0.0.0");
    EXPECT_FALSE(findInstalledRuntime());
  }
}

TEST(WebView2Host, WithoutARuntimeNoWindowIsCreated) {
  auto host = createHostWindow({.title = "Quillmoor", .width = 960, .height = 600,
                                .dataFolder = test::TempDir().root()});
  ASSERT_FALSE(host);
  EXPECT_EQ(host.error().message(), "WebView2 runtime not available");
  // A failed creation must leave no top-level window of the launcher's class behind.
  EXPECT_EQ(FindWindowW(L"QuillmoorLauncherWindow", nullptr), nullptr);
}

}  // namespace
}  // namespace ql::webview2
