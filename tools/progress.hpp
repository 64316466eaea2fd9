// How the tool shows the engine's progress reports: one JSON line per report on stdout
// (--json), a live bar with bytes, speed and time left on a terminal, plain lines otherwise
// (both on stderr).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ql::tools {

class ProgressPrinter {
 public:
  enum class Style { Json, Bar, Lines };
  explicit ProgressPrinter(Style style) : style_(style) {}
  // Json when asked for, else a bar when stderr is a terminal, else lines.
  static Style styleFor(bool json);

  void report(std::int64_t done, std::int64_t total, const std::string& file,
              const std::string& message);
  // Ends a live bar's line before anything else is printed.
  void finish();

 private:
  void drawBar(std::int64_t done, std::int64_t total, const std::string& file,
               const std::string& message);

  Style style_;
  bool barShown_ = false;
  // Speed is measured from the first report of the current phase (same total and message).
  std::int64_t phaseTotal_ = -1;
  std::string phaseMessage_;
  std::int64_t phaseStartDone_ = 0;
  std::chrono::steady_clock::time_point phaseStart_;
};

}  // namespace ql::tools
