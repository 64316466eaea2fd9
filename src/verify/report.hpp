// The pieces of the verification report that depend on nothing but their inputs: the fixed
// patterns it applies, the lines it composes, and the pace of its progress reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.hpp"

namespace ql::verify {

// The report's lines, joined with CR LF between them and no line break after the last.
class Report {
 public:
  void add(std::string_view line);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool empty_ = true;
};

// Whether a base file is hashed: its manifest path ends with one of the extensions of
// `(?i)\.(grf|gpf|dll|exe|asi|flt|mp3|wav|bik|ttf|m3d|mix|bin)$`, letter case ignored the way
// that pattern ignores it (Unicode folding, so the Kelvin sign is a "k" and the long s an "s").
bool isHashedBaseFile(std::string_view manifestPath);

// The value of `OptionInfoList["KEY"]\s*=\s*(\S+)` at its first match anywhere in the options
// text, whitespace (space, tab, CR, LF, form feed) line breaks included; nullopt without one.
std::optional<std::string_view> screenSetting(std::string_view options, std::string_view key);

// Whether a folder path holds a character above "~" (DEL or anything beyond ASCII), counting a
// byte sequence that is not UTF-8 as such a character; the game tends to hang in such folders.
bool hasSpecialCharacter(std::string_view path);

// "2026-10-10 03:49".
std::string reportTimestamp(const platform::LocalTime& t);

// The screen lines: the configured size and mode, or that nothing is configured yet when the
// options file could not be read; then the warning when that size does not fit on `screen`.
std::vector<std::string> screenLines(const std::optional<std::string>& options,
                                     platform::ScreenSize screen);

// The counts of the base files, then up to 15 damaged paths and how many more there are.
std::vector<std::string> baseFileLines(int checked, int missing,
                                       const std::vector<std::string>& damaged);

// Lets a progress report through when more than `interval` has passed since the last one it let
// through, or since it was made.
class ProgressThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  ProgressThrottle(Clock now, std::chrono::milliseconds interval)
      : now_(std::move(now)), interval_(interval), last_(now_()) {}

  bool due() {
    auto t = now_();
    if (t - last_ <= interval_) return false;
    last_ = t;
    return true;
  }

 private:
  Clock now_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace ql::verify
