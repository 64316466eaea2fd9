#include "platform/windows/http_proxy.hpp"

#include "core/text.hpp"

namespace ql::platform::win {

static std::string lowered(std::string s) {
  for (auto& c : s) c = asciiLower(c);
  return s;
}

bool bypassesProxy(const std::string& host, const std::string& noProxy) {
  const std::string name = lowered(host);
  size_t pos = 0;
  while (pos < noProxy.size()) {
    size_t end = noProxy.find_first_of(", \t", pos);
    if (end == std::string::npos) end = noProxy.size();
    std::string entry = lowered(noProxy.substr(pos, end - pos));
    pos = end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    // A port only where the entry is not a bracketed IPv6 address.
    if (auto colon = entry.rfind(':'); colon != std::string::npos && entry.back() != ']' &&
                                       entry.find(':') == colon)
      entry.resize(colon);
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (name == entry) return true;
    if (name.size() > entry.size() && name.ends_with(entry) &&
        name[name.size() - entry.size() - 1] == '.')
      return true;
  }
  return false;
}

// "http://user:pass@host:port/" -> "host:port": WinHTTP speaks plain HTTP to every proxy
// and takes the bare server name (Wine reads nothing else).
static std::string winHttpProxy(std::string value) {
  if (auto sep = value.find("://"); sep != std::string::npos) value.erase(0, sep + 3);
  if (auto slash = value.find('/'); slash != std::string::npos) value.resize(slash);
  if (auto at = value.rfind('@'); at != std::string::npos) value.erase(0, at + 1);
  return value;
}

std::string proxyFor(const std::string& host, bool secure, const EnvLookup& env) {
  auto first = [&](std::initializer_list<const char*> names) -> std::string {
    for (const char* name : names)
      if (auto v = env(name); v && !v->empty()) return *v;
    return {};
  };
  std::string proxy = secure ? first({"https_proxy", "HTTPS_PROXY"})
                             : first({"http_proxy", "HTTP_PROXY"});
  if (proxy.empty()) proxy = first({"all_proxy", "ALL_PROXY"});
  if (proxy.empty()) return {};
  if (bypassesProxy(host, first({"no_proxy", "NO_PROXY"}))) return {};
  return winHttpProxy(proxy);
}

}  // namespace ql::platform::win
