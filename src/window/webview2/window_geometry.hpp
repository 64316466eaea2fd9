// Window placement arithmetic of the host, kept apart from the Win32 calls so it can be checked
// on its own. Divisions truncate toward zero in 32-bit arithmetic, as the window manager's own
// centring does.
#pragma once

#include <cstdint>

namespace ql::webview2 {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// Top-left corner of a width x height window centred on a screen of the given size.
constexpr Point centredOnScreen(std::int32_t screenWidth, std::int32_t screenHeight,
                                std::int32_t width, std::int32_t height) {
  return {(screenWidth - width) / 2, (screenHeight - height) / 2};
}

// Top-left corner of a width x height window centred on the rectangle it occupied before
// (the window with its frame, before the frame is removed).
constexpr Point centredOnRect(std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom, std::int32_t width, std::int32_t height) {
  return {left + (right - left - width) / 2, top + (bottom - top - height) / 2};
}

// Style bits removed from the window: WS_CAPTION (WS_BORDER | WS_DLGFRAME), WS_THICKFRAME and
// WS_MAXIMIZEBOX for the frameless window; only the last two for the fixed-size one.
inline constexpr std::uint32_t kFramelessClearedStyle = 0xC50000;
inline constexpr std::uint32_t kFixedSizeClearedStyle = 0x50000;
// SWP_NOZORDER | SWP_FRAMECHANGED, and SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
// SWP_FRAMECHANGED.
inline constexpr std::uint32_t kFramelessPosFlags = 0x24;
inline constexpr std::uint32_t kFixedSizePosFlags = 54;

}  // namespace ql::webview2
