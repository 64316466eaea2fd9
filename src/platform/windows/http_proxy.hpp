// The proxy for a request, from the standard environment variables: http_proxy / HTTP_PROXY
// for http, https_proxy / HTTPS_PROXY for https, all_proxy / ALL_PROXY for either (lower case
// first), unless NO_PROXY / no_proxy names the host.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ql::platform::win {

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// NO_PROXY is a list separated by commas or spaces: "*" matches every host; an entry matches
// the host itself and its subdomains ("example.com" and ".example.com" both match
// "a.example.com"); a ":port" after an entry is ignored.
bool bypassesProxy(const std::string& host, const std::string& noProxy);

// The proxy as WinHTTP takes it ("host:port": scheme, path and credentials dropped), or ""
// for a direct connection.
std::string proxyFor(const std::string& host, bool secure, const EnvLookup& env);

}  // namespace ql::platform::win
