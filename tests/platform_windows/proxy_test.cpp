// The proxy choice from the environment, as the WinHTTP client makes it.
#include <gtest/gtest.h>

#include <map>

#include "platform/windows/http_proxy.hpp"

namespace ql::platform::win {
namespace {

// Each case hands proxyFor a fake environment and the secure flag for the host quillmoor.example;
// the expected answer is a bare host:port, with any scheme, credentials, path and trailing slash
// dropped, or an empty string for a direct connection.
TEST(WindowsProxy, ChoosesByScheme) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool secure;
    const char* proxy;
  } cases[] = {
      {"none", {}, false, ""},
      {"http", {{"HTTP_PROXY", "http://proxy:3128"}}, false, "proxy:3128"},
      {"http variable not for https", {{"HTTP_PROXY", "http://proxy:3128"}}, true, ""},
      {"https", {{"HTTPS_PROXY", "http://secure:8080/"}}, true, "secure:8080"},
      {"lower case first", {{"http_proxy", "lower:1"}, {"HTTP_PROXY", "upper:2"}}, false,
       "lower:1"},
      {"empty lower case skipped", {{"http_proxy", ""}, {"HTTP_PROXY", "upper:2"}}, false,
       "upper:2"},
      {"all_proxy fallback", {{"ALL_PROXY", "all:9"}}, true, "all:9"},
      {"credentials and path dropped", {{"HTTP_PROXY", "http://u:p@proxy:3128/x"}}, false,
       "proxy:3128"},
      {"excluded host", {{"HTTP_PROXY", "p:1"}, {"NO_PROXY", "quillmoor.example"}}, false, ""},
  };
  for (const auto& c : cases) {
    // The lambda stands in for the process environment: a name missing from the case's map reads
    // as unset (nullopt), while a name mapped to "" reads as set but empty, which the "empty lower
    // case skipped" case relies on.
    auto env = [&](const std::string& name) -> std::optional<std::string> {
      auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    // The case name is streamed into the failure message, so a failing row in the table can be
    // told apart from the others.
    EXPECT_EQ(proxyFor("quillmoor.example", c.secure, env), c.proxy) << c.name;
  }
}

TEST(WindowsProxy, NoProxyMatching) {
  struct Case {
    const char* host;
    const char* noProxy;
    bool bypass;
  } cases[] = {
      {"quillmoor.example", "", false},
      {"quillmoor.example", "*", true},
      {"quillmoor.example", "quillmoor.example", true},
      {"QUILLMOOR.example", "quillmoor.EXAMPLE", true},
      {"cdn.quillmoor.example", "quillmoor.example", true},
      {"cdn.quillmoor.example", ".quillmoor.example", true},
      {"notquillmoor.example", "quillmoor.example", false},
      {"quillmoor.example", "other.example, quillmoor.example", true},
      {"quillmoor.example", "other.example quillmoor.example:443", true},
      {"127.0.0.1", "localhost,127.0.0.1", true},
      {"127.0.0.10", "127.0.0.1", false},
      {"example", "quillmoor.example", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bypassesProxy(c.host, c.noProxy), c.bypass) << c.host << " / " << c.noProxy;
}

}  // namespace
}  // namespace ql::platform::win
