/*
 * Implements the path rules and the UTF-8 text helpers used for names. clean, join and lastName
 * rest on prefixLength, which finds the drive or share prefix that the Windows rules keep apart
 * from the rest; under the POSIX rules the prefix is always empty. foldCase and trimSpace walk the
 * text with decodeUtf8. A malformed sequence counts as one byte, which foldCase keeps and where
 * trimSpace stops, so no input is rejected.
 */
#include "install/paths.hpp"

#include <vector>

namespace ql {

size_t PathRules::prefixLength(std::string_view path) const {
  if (!windows_) return 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return 2;
  // A share: two separators, a host name, one separator, a share name.
  if (path.size() >= 5 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2])) {
    size_t host = 2;
    while (host < path.size() && !isSeparator(path[host])) ++host;
    if (host + 1 < path.size() && !isSeparator(path[host + 1])) {
      size_t share = host + 1;
      while (share < path.size() && !isSeparator(path[share])) ++share;
      return share;
    }
  }
  return 0;
}

std::string PathRules::clean(std::string_view path) const {
  const char sep = separator();
  const size_t prefixLen = prefixLength(path);
  std::string prefix(path.substr(0, prefixLen));
  for (auto& c : prefix)
    if (isSeparator(c)) c = sep;
  std::string_view rest = path.substr(prefixLen);
  // For a bare prefix, a share stays as it is, a drive "D:" becomes "D:.", the current folder on
  // that drive, and an empty path gives ".".
  if (rest.empty()) return prefixLen > 2 ? prefix : prefix + ".";

  const bool rooted = isSeparator(rest[0]);
  std::vector<std::string_view> names;
  size_t i = 0;
  while (i < rest.size()) {
    if (isSeparator(rest[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(i, end - i);
    i = end;
    if (name == ".") continue;
    // A ".." removes the name before it. With nothing to remove, a relative path keeps it ("../a"
    // stays as it is), and a rooted path drops it ("/.." becomes "/").
    if (name == "..") {
      if (!names.empty() && names.back() != "..")
        names.pop_back();
      else if (!rooted)
        names.push_back(name);
      continue;
    }
    names.push_back(name);
  }

  std::string out = prefix;
  if (rooted) out.push_back(sep);
  for (size_t n = 0; n < names.size(); ++n) {
    if (n > 0) out.push_back(sep);
    out.append(names[n]);
  }
  if (!rooted && names.empty()) out.push_back('.');
  return out;
}

std::string PathRules::join(std::string_view a, std::string_view b) const {
  if (a.empty() && b.empty()) return {};
  if (a.empty()) return clean(b);
  if (b.empty()) return clean(a);
  std::string joined(a);
  // Example: join("C:", "x") gives "C:x", relative to the current folder of drive C, while
  // join("C:\", "x") gives "C:\x" after cleaning.
  if (!(windows_ && prefixLength(a) == 2 && a.size() == 2)) joined.push_back(separator());
  joined.append(b);
  return clean(joined);
}

// This expects a cleaned path, since a trailing separator would give an empty name. Example:
// "D:\games\Quill" gives "Quill"; the prefix is skipped, so "D:" gives an empty name.
std::string PathRules::lastName(std::string_view cleaned) const {
  std::string_view rest = cleaned.substr(prefixLength(cleaned));
  size_t start = rest.size();
  while (start > 0 && !isSeparator(rest[start - 1])) --start;
  return std::string(rest.substr(start));
}

bool PathRules::sameName(std::string_view a, std::string_view b) const {
  if (!windows_) return a == b;
  return foldCase(a) == foldCase(b);
}

namespace {

// Decodes one UTF-8 sequence at `text[i]`; returns its length, 0 for an invalid byte.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4.
  // A continuation byte or a lead byte of 0xF8 and above gives 0.
  size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Invalid results include overlong forms (0xC0 0x80 decodes to 0, below kMin[2]), code points
  // past U+10FFFF and UTF-16 surrogates.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t lowerLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  // Latin-1 capitals 0xC0 to 0xDE move up by 0x20, except the multiplication sign 0xD7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x130) return 'i';
  if (c == 0x178) return 0xFF;
  // Latin Extended-A pairs capitals with the small letter that follows them; the pairs start
  // on even code points except in the two runs below.
  const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  // Example: 0x100 is even and becomes 0x101. In an odd run, 0x139 becomes 0x13A, and 0x13A is
  // kept. The code points 0x131, 0x138 and 0x149 are always returned unchanged.
  if (c >= 0x100 && c <= 0x17E && c != 0x131 && c != 0x138 && c != 0x149)
    return (c % 2 == (oddRun ? 1u : 0u)) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  // Greek capitals with tonos sit at irregular offsets from their small forms, so each group gets
  // its own mapping.
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  return c;
}

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string foldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t len = decodeUtf8(text, i, cp);
    if (len == 0) {
      // An invalid byte is copied as it is, and decoding restarts at the next byte.
      out.push_back(text[i++]);
      continue;
    }
    appendUtf8(out, lowerLetter(cp));
    i += len;
  }
  return out;
}

std::string trimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp = 0;
    size_t len = decodeUtf8(text, begin, cp);
    if (len == 0 || !isUnicodeSpace(cp)) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last sequence.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t cp = 0;
    // The last sequence must decode to exactly the bytes up to end, so a stray continuation byte
    // or a malformed tail stops the trimming there.
    if (decodeUtf8(text, start, cp) != end - start || !isUnicodeSpace(cp)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace ql
