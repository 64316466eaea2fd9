#include "patch/paths.hpp"

#include <vector>

#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"

namespace ql::winpath {

namespace {

bool isDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the volume at the front of `path`: "C:" or a pair of separators.
size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') return 2;
  if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) return 2;
  return 0;
}

}  // namespace

std::string clean(std::string_view path) {
  const size_t volLen = volumeLength(path);
  std::string out;
  out.reserve(path.size() + 1);
  for (size_t i = 0; i < volLen; ++i) out.push_back(isSep(path[i]) ? '\\' : path[i]);
  std::string_view rest = path.substr(volLen);
  // A pair of separators is a complete root of its own; a drive is rooted when a separator
  // follows it.
  const bool uncRoot = volLen == 2 && out[0] == '\\';
  const bool rooted = uncRoot || (!rest.empty() && isSep(rest.front()));
  if (rooted && !uncRoot) out.push_back('\\');
  const size_t start = out.size();  // nothing before this is ever removed

  // Offsets in `out` where each kept element starts, so ".." can drop the last one.
  std::vector<size_t> elements;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSep(rest[i])) ++i;
    size_t end = i;
    while (end < rest.size() && !isSep(rest[end])) ++end;
    std::string_view name = rest.substr(i, end - i);
    i = end;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      const bool lastIsDotDot =
          !elements.empty() && std::string_view(out).substr(elements.back()) == "..";
      if (!elements.empty() && !lastIsDotDot) {
        out.resize(elements.back() > start ? elements.back() - 1 : start);
        elements.pop_back();
        continue;
      }
      if (rooted) continue;  // nothing above a root
    }
    if (out.size() > start) out.push_back('\\');
    elements.push_back(out.size());
    out.append(name);
  }
  if (out.size() == start && !rooted) out.push_back('.');
  return out;
}

bool isAbsolute(std::string_view path) {
  if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) return true;
  return path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSep(path[2]);
}

Result<std::string> relative(std::string_view manifestPath) {
  std::string cleaned = clean(manifestPath);
  if (isAbsolute(cleaned) || startsWith(cleaned, ".."))
    return fail("unsafe path in manifest: " + std::string(manifestPath));
  return cleaned;
}

std::string join(std::string_view base, std::string_view rel) {
  std::string whole(base);
  whole.push_back('\\');
  whole.append(rel);
  return clean(whole);
}

}  // namespace ql::winpath

namespace ql {

std::string escapePath(std::string_view manifestPath) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(manifestPath.size() + manifestPath.size() / 4);
  for (char ch : manifestPath) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '$' || c == '&' || c == '+' || c == '-' || c == '.' ||
                      c == ':' || c == '=' || c == '@' || c == '_' || c == '~';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

Result<std::string> safePath(const std::string& base, const std::string& manifestPath) {
  auto rel = winpath::relative(manifestPath);
  if (!rel) return rel;
#ifdef _WIN32
  return winpath::join(base, *rel);
#else
  // The cleaned path has no "." or ".." left; a leading separator only means "from the
  // base" (as the Windows join has it), and "\\" becomes this system's separator.
  std::string_view inside = *rel;
  if (inside == ".") return base;
  if (inside.front() == '\\') inside.remove_prefix(1);
  std::string native(inside);
  for (char& c : native)
    if (c == '\\') c = platform::kPathSep;
  return platform::joinPath(base, native);
#endif
}

std::string fileUrl(std::string_view patchUrl, std::string_view group,
                    std::string_view manifestPath) {
  std::string url = trimTrailing(patchUrl, '/');
  url.append("/files/").append(group).append("/").append(escapePath(manifestPath));
  return url;
}

}  // namespace ql
