// The primary monitor's size through GDK; 0 x 0 without a display.
#include <gdk/gdk.h>

#include "platform/system.hpp"

namespace ql::platform {

ScreenSize screenSize() {
  // The window's own display when the toolkit is running; otherwise a short-lived connection
  // (the command-line tool, or a launcher that has not opened its window yet).
  GdkDisplay* display = gdk_display_get_default();
  const bool own = display == nullptr;
  if (own) display = gdk_display_open(nullptr);
  if (display == nullptr) return {};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  ScreenSize size;
  if (monitor != nullptr) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // Geometry is in scaled units; the game's screen modes are device pixels.
    const int scale = gdk_monitor_get_scale_factor(monitor);
    size = {area.width * scale, area.height * scale};
  }
  if (own) gdk_display_close(display);
  return size;
}

}  // namespace ql::platform
