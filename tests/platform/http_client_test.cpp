// The platform HTTP client against the in-process test server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.hpp"
#include "test_support/http_server.hpp"

namespace ql::platform {
namespace {

using test::HttpFault;
using test::HttpTestServer;
using ::testing::HasSubstr;
using ::testing::StartsWith;

void setEnv(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name, value ? value->c_str() : "");
#else
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
#endif
}

// Clears the proxy variables for one test (a developer's own proxy must not catch the
// loopback requests) and puts the old values back afterwards.
class ProxyEnvironment {
 public:
  ProxyEnvironment() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
      setEnv(name, std::nullopt);
    }
  }
  ~ProxyEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) setEnv(kNames[i], saved_[i]);
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::vector<std::optional<std::string>> saved_;
};

struct Fetched {
  int status = 0;
  std::string body;
  std::optional<Error> readError;
};

Fetched readAll(HttpResponse& response) {
  Fetched out;
  out.status = response.status();
  char buffer[16 * 1024];
  for (;;) {
    auto n = response.read(buffer, sizeof buffer);
    if (!n) {
      out.readError = n.error();
      return out;
    }
    if (*n == 0) return out;
    out.body.append(buffer, *n);
  }
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Fetches `path` from the server; fails the test on a transport error.
  Fetched fetch(const std::string& path, const HttpHeaders& headers = {}) {
    auto response = client->get(server.url(path), headers);
    if (!response) {
      ADD_FAILURE() << "GET " << path << ": " << response.error().message();
      return {};
    }
    return readAll(**response);
  }

  ProxyEnvironment proxyEnvironment;
  HttpTestServer server;
  std::unique_ptr<HttpClient> client =
      makeHttpClient({.caFile = {}, .stallTimeout = std::chrono::milliseconds(300)});
};

TEST_F(HttpClientTest, ReportsStatusAndBody) {
  server.setFile("/file.txt", "hello, world");
  server.setFile("/empty", "");
  server.setFile("/a b/ñ.txt", "escaped");
  server.setFault("/broken", {.status = 500, .body = "server error"});
  server.setFault("/refused", {.status = 416});
  struct Case {
    std::string path;
    int status;
    std::string body;
  } cases[] = {
      {"/file.txt", 200, "hello, world"},    {"/empty", 200, ""},
      {"/a%20b/%C3%B1.txt", 200, "escaped"}, {"/missing", 404, "not found"},
      {"/broken", 500, "server error"},      {"/refused", 416, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Fetched got = fetch(c.path);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.body);
    EXPECT_FALSE(got.readError);
  }
}

TEST_F(HttpClientTest, SendsTheCallersHeadersAndReadsARangedAnswer) {
  server.setFile("/data", "0123456789");
  Fetched got = fetch("/data", {{"Range", "bytes=4-"}});
  EXPECT_EQ(got.status, 206);
  EXPECT_EQ(got.body, "456789");
  auto seen = server.requestsFor("/data");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("range"), "bytes=4-");
  // No cookies, no compression: the body must arrive byte for byte as served.
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "");
}

TEST_F(HttpClientTest, FollowsRedirectsAndReportsTheFinalStatus) {
  server.setFile("/target", "arrived");
  server.setFault("/moved", {.status = 301, .redirectTo = "/temp"});
  server.setFault("/temp", {.status = 307, .redirectTo = server.url("/target")});
  server.setFault("/to-missing", {.redirectTo = "/nowhere"});

  Fetched got = fetch("/moved");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "arrived");
  EXPECT_EQ(server.requestsFor("/target").size(), 1u);

  got = fetch("/to-missing");
  EXPECT_EQ(got.status, 404);
  EXPECT_EQ(got.body, "not found");
}

TEST_F(HttpClientTest, FollowsTenRedirectsButNotEleven) {
  server.setFile("/end", "end");
  // /hop0 -> /hop1 -> ... -> /hop10 -> /end: entered at /hop1 the chain takes 10 redirects,
  // entered at /hop0 it takes 11.
  for (int i = 0; i <= 10; ++i)
    server.setFault("/hop" + std::to_string(i),
                    {.redirectTo = i == 10 ? "/end" : "/hop" + std::to_string(i + 1)});

  Fetched got = fetch("/hop1");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "end");

  auto tooMany = client->get(server.url("/hop0"));
  ASSERT_FALSE(tooMany);
  EXPECT_THAT(tooMany.error().message(), StartsWith("GET " + server.url("/hop0") + ": "));
}

TEST_F(HttpClientTest, CutBodyIsAReadErrorUnlessTheLengthWasUnknown) {
  const std::string bytes(100000, 'x');
  server.setFile("/cut", bytes);
  server.setFault("/cut", {.cutAfter = 30000});
  server.setFile("/cut-unknown-length", bytes);
  server.setFault("/cut-unknown-length", {.cutAfter = 30000, .noContentLength = true});

  // With a Content-Length the client knows the body is short: the bytes that arrived are
  // delivered, then read() fails.
  Fetched got = fetch("/cut");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, bytes.substr(0, 30000));
  ASSERT_TRUE(got.readError);
  EXPECT_THAT(got.readError->message(), StartsWith("GET " + server.url("/cut") + ": "));

  // Without one, the closed connection is the end of the body: a short body, no error.
  got = fetch("/cut-unknown-length");
  EXPECT_EQ(got.body, bytes.substr(0, 30000));
  EXPECT_FALSE(got.readError);
}

TEST_F(HttpClientTest, StallGuardFailsASilentTransfer) {
  server.setFile("/file", std::string(50000, 'y'));
  struct Case {
    const char* name;
    HttpFault fault;
    bool getFails;  // the stall comes before the headers
    std::size_t bytesBeforeError;
  } cases[] = {
      {"before headers", {.stallBeforeHeaders = true}, true, 0},
      {"after headers", {.stallAfter = 0}, false, 0},
      {"mid body", {.stallAfter = 20000}, false, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.setFault("/file", c.fault);
    auto response = client->get(server.url("/file"));
    if (c.getFails) {
      ASSERT_FALSE(response);
      EXPECT_THAT(response.error().message(), HasSubstr("no data received"));
      continue;
    }
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ((*response)->status(), 200);
    Fetched got = readAll(**response);
    EXPECT_EQ(got.body.size(), c.bytesBeforeError);
    ASSERT_TRUE(got.readError);
    EXPECT_THAT(got.readError->message(), HasSubstr("no data received"));
  }
}

TEST_F(HttpClientTest, ClosedPortIsATransportError) {
  int port;
  {
    HttpTestServer gone;
    port = gone.port();
  }
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  auto response = client->get(url);
  ASSERT_FALSE(response);
  EXPECT_THAT(response.error().message(), StartsWith("GET " + url + ": "));
}

// Peak resident memory of this process in KiB; 0 where the system does not tell, and under
// AddressSanitizer, whose quarantine keeps every freed block resident for a while.
long peakResidentKiB() {
#ifdef __SANITIZE_ADDRESS__
  return 0;
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
#endif
}

TEST_F(HttpClientTest, StreamsALargeBodyInBoundedMemory) {
  constexpr std::int64_t kSize = 256ll << 20;
  server.setPatternFile("/large", kSize);
  long peakBefore = peakResidentKiB();

  auto response = client->get(server.url("/large"));
  ASSERT_TRUE(response) << response.error().message();
  std::int64_t offset = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    auto n = (*response)->read(buffer.data(), buffer.size());
    ASSERT_TRUE(n) << n.error().message();
    if (*n == 0) break;
    // Every block in order: a buffer that dropped, repeated or reordered bytes shows here.
    ASSERT_EQ(std::string(buffer.data(), *n), HttpTestServer::patternBytes(offset, *n))
        << "at offset " << offset;
    offset += static_cast<std::int64_t>(*n);
  }
  EXPECT_EQ(offset, kSize);
  if (peakBefore > 0) {
    EXPECT_LT(peakResidentKiB() - peakBefore, 32 * 1024);
  }
}

TEST_F(HttpClientTest, ReusesConnectionsButNotOneLeftMidBody) {
  server.setFile("/small", "small");
  server.setPatternFile("/big", 8 << 20);

  EXPECT_EQ(fetch("/small").body, "small");
  EXPECT_EQ(fetch("/small").body, "small");
  {
    auto abandoned = client->get(server.url("/big"));
    ASSERT_TRUE(abandoned);
    char block[100];
    ASSERT_TRUE((*abandoned)->read(block, sizeof block));
  }  // closed half way: the rest of its body must not reach the next request
  EXPECT_EQ(fetch("/small").body, "small");

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].connection, seen[0].connection);
  EXPECT_EQ(seen[2].connection, seen[0].connection);
  EXPECT_NE(seen[3].connection, seen[2].connection);
}

TEST_F(HttpClientTest, ServesTwoThreadsAtOnce) {
  server.setPatternFile("/big", 16 << 20);
  server.setFile("/small", "small");
  Fetched big;
  std::thread background([&] {
    auto response = client->get(server.url("/big"));
    if (response) big = readAll(**response);
  });
  for (int i = 0; i < 20; ++i) EXPECT_EQ(fetch("/small").body, "small");
  background.join();
  EXPECT_FALSE(big.readError);
  EXPECT_EQ(big.body, HttpTestServer::patternBytes(0, 16 << 20));
}

TEST_F(HttpClientTest, TakesTheProxyFromTheEnvironment) {
  HttpTestServer proxy;
  proxy.setFile("/via-proxy", "proxied");
  server.setFile("/via-proxy", "direct");
  struct Case {
    const char* name;
    const char* variable;
    const char* noProxy;
    bool viaProxy;
  } cases[] = {
      {"upper case", "HTTP_PROXY", nullptr, true},
      {"lower case", "http_proxy", nullptr, true},
      {"excluded by NO_PROXY", "HTTP_PROXY", "127.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyEnvironment clean;
    // The proxy by another name than the server's: Wine's WinHTTP compares host names only
    // (not ports) and would take a proxy on 127.0.0.1 for the server itself.
    setEnv(c.variable, "http://localhost:" + std::to_string(proxy.port()));
    if (c.noProxy) setEnv("NO_PROXY", std::string(c.noProxy));
    proxy.clearRequests();
    Fetched got = fetch("/via-proxy");
    EXPECT_EQ(got.body, c.viaProxy ? "proxied" : "direct");
    if (c.viaProxy) {
      auto seen = proxy.requests();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].target, server.url("/via-proxy"));  // the absolute form of a proxy
    }
  }
}

}  // namespace
}  // namespace ql::platform
