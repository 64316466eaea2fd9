// Path texts under the Windows or the POSIX rules, as pure string functions, so that the
// install decisions behave alike on every target and the Windows rules are testable anywhere.
#pragma once

#include <string>
#include <string_view>

namespace ql {

class PathRules {
 public:
  constexpr explicit PathRules(bool windows) : windows_(windows) {}

  bool windows() const { return windows_; }
  char separator() const { return windows_ ? '\\' : '/'; }

  // Lexical cleaning: one separator between names, "." and resolvable ".." removed, no
  // trailing separator except at a root. Windows: "/" becomes "\", a drive ("D:") or a share
  // ("\\host\share") prefix is kept. An empty result is ".".
  std::string clean(std::string_view path) const;
  // `a` and `b` joined with one separator, cleaned. An empty part is left out; a bare Windows
  // drive ("C:") is joined without a separator, as the system reads it.
  std::string join(std::string_view a, std::string_view b) const;
  // The last name of a cleaned path; empty for a root ("D:\", "/").
  std::string lastName(std::string_view cleaned) const;
  // Whether two names are equal under the file system's rules: without regard to letter case
  // on Windows, byte for byte on POSIX.
  bool sameName(std::string_view a, std::string_view b) const;
  // Whether two paths are equal once cleaned, under sameName.
  bool samePath(std::string_view a, std::string_view b) const {
    return sameName(clean(a), clean(b));
  }

 private:
  bool isSeparator(char c) const { return c == '/' || (windows_ && c == '\\'); }
  size_t prefixLength(std::string_view path) const;

  bool windows_;
};

inline constexpr PathRules kWindowsPaths{true};
inline constexpr PathRules kPosixPaths{false};
#ifdef _WIN32
inline constexpr const PathRules& kNativePaths = kWindowsPaths;
#else
inline constexpr const PathRules& kNativePaths = kPosixPaths;
#endif

// Simple lower-case folding of UTF-8 text: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals become small letters; everything else (invalid bytes included) is kept.
std::string foldCase(std::string_view text);
// The text without white space at either end, in the Unicode sense (spaces, tabs, line
// breaks, no-break and the other Unicode spaces).
std::string trimSpace(std::string_view text);

}  // namespace ql
