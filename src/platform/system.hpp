// Facts about the machine that the report, the options and the window need.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ql::platform {

struct ScreenSize {
  int width = 0;
  int height = 0;
};
// The primary screen in pixels; 0 x 0 when unknown (no display).
ScreenSize screenSize();

// Bytes available to the current user on the volume holding `folder`; nullopt on failure.
std::optional<std::int64_t> freeSpace(const std::string& folder);

// The report's operating-system line, such as "Windows: 10.0 (compilación 22631)".
std::string osVersionLine();

// Whether the DirectX 9 extension library d3dx9_43.dll is installed.
bool directX9Present();

// A moment in the machine's local time zone, to the minute (month 1-12, hour 0-23).
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};
LocalTime localTime(std::chrono::system_clock::time_point t);

// The system's temporary folder.
std::string tempDir();

}  // namespace ql::platform
