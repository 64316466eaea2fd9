/*
 * Renders the engine's progress reports in the style fixed at construction. report dispatches on
 * that style. The bar style goes through drawBar, which remembers where the current phase started
 * so it can show speed and time left, and redraws a single stderr line. finish ends that line once
 * the reports are over. bytesText and durationText format the numbers for both text styles.
 */
#include "progress.hpp"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define QL_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define QL_ISATTY(f) isatty(fileno(f))
#endif

#include "core/json.hpp"
#include "core/text.hpp"

namespace ql::tools {

namespace {

std::string bytesText(std::int64_t n) {
  // Below 1 MiB the count is truncated to whole KB, so 1500 bytes is "1 KB". Above that it becomes
  // a fraction: 1572864 bytes is "1.5 MB".
  if (n < 1024 * 1024) return strf("%lld KB", n / 1024);
  if (n < 1024LL * 1024 * 1024) return strf("%.1f MB", static_cast<double>(n) / (1024 * 1024));
  return strf("%.2f GB", static_cast<double>(n) / (1024.0 * 1024 * 1024));
}

std::string durationText(double seconds) {
  // Rounded to the nearest second: 3725.4 s becomes 3725 and prints "1:02:05", and 65 s prints
  // "1:05".
  const auto s = static_cast<long long>(seconds + 0.5);
  if (s >= 3600) return strf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return strf("%lld:%02lld", s / 60, s % 60);
}

}  // namespace

ProgressPrinter::Style ProgressPrinter::styleFor(bool json) {
  if (json) return Style::Json;
  return QL_ISATTY(stderr) ? Style::Bar : Style::Lines;
}

void ProgressPrinter::report(std::int64_t done, std::int64_t total, const std::string& file,
                             const std::string& message) {
  switch (style_) {
    case Style::Json: {
      json::OutValue line = json::OutValue::object();
      line["done"] = done;
      line["total"] = total;
      line["file"] = file;
      line["message"] = message;
      // Flushed after each line so a process reading the pipe receives every report at once.
      std::printf("%s\n", json::dump(line).c_str());
      std::fflush(stdout);
      return;
    }
    case Style::Lines:
      if (total > 0)
        std::fprintf(stderr, "%s %s %s / %s\n", message.c_str(), file.c_str(),
                     bytesText(done).c_str(), bytesText(total).c_str());
      else
        std::fprintf(stderr, "%s%s%s\n", message.c_str(), file.empty() ? "" : " ", file.c_str());
      return;
    case Style::Bar:
      drawBar(done, total, file, message);
      return;
  }
}

void ProgressPrinter::drawBar(std::int64_t done, std::int64_t total, const std::string& file,
                              const std::string& message) {
  const auto now = std::chrono::steady_clock::now();
  // A change of total or message starts a new phase, which resets the speed baseline to this
  // report.
  if (total != phaseTotal_ || message != phaseMessage_) {
    phaseTotal_ = total;
    phaseMessage_ = message;
    phaseStartDone_ = done;
    phaseStart_ = now;
  }
  std::string line;
  if (total > 0) {
    constexpr int kWidth = 24;
    // Clamped so that done above total still draws a full bar. For example, done 6 of 24 gives
    // 0.25, which draws six '#' out of 24 and prints " 25%".
    const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int filled = static_cast<int>(fraction * kWidth);
    line = "[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] " +
           strf("%3d%% ", static_cast<int>(fraction * 100)) + bytesText(done) + " / " +
           bytesText(total);
    const double elapsed = std::chrono::duration<double>(now - phaseStart_).count();
    // No speed, and so no ETA, is shown during the first half second of a phase. The ETA appears
    // only while done < total.
    const double speed = elapsed > 0.5 ? static_cast<double>(done - phaseStartDone_) / elapsed : 0;
    if (speed > 0) {
      line += "  " + bytesText(static_cast<std::int64_t>(speed)) + "/s";
      if (done < total) line += "  ETA " + durationText(static_cast<double>(total - done) / speed);
    }
    line += "  " + message;
  } else {
    line = message;
  }
  if (!file.empty()) line += " " + file;
  // \r back to the start, the new text, then clear whatever an older, longer line left.
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
  barShown_ = true;
}

void ProgressPrinter::finish() {
  // Only the bar style leaves an unterminated line, so the other styles print nothing here.
  if (barShown_) std::fputc('\n', stderr);
  barShown_ = false;
}

}  // namespace ql::tools
