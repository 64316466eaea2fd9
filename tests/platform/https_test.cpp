// HTTPS against a real server with a private test CA. tests/platform/nginx_https.sh starts
// nginx, serves hello.txt with the text below and runs these tests with QL_TEST_HTTPS_URL (the
// server's base address) and QL_TEST_HTTPS_CA (the CA's PEM file) set; without them the
// tests are skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/http.hpp"

namespace ql::platform {
namespace {

constexpr const char* kHelloText = "quillmoor over tls\n";

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* url = std::getenv("QL_TEST_HTTPS_URL");
    const char* ca = std::getenv("QL_TEST_HTTPS_CA");
    if (!url || !ca) GTEST_SKIP() << "QL_TEST_HTTPS_URL and QL_TEST_HTTPS_CA are not set";
    baseUrl = url;
    caFile = ca;
  }
  std::string baseUrl;
  std::string caFile;
};

std::string readBody(HttpResponse& response) {
  std::string body;
  char buffer[4096];
  for (;;) {
    auto n = response.read(buffer, sizeof buffer);
    if (!n) {
      ADD_FAILURE() << n.error().message();
      return body;
    }
    if (*n == 0) return body;
    body.append(buffer, *n);
  }
}

TEST_F(HttpsTest, TrustsTheExtraCaFile) {
  auto client = makeHttpClient({.caFile = caFile});
  auto whole = client->get(baseUrl + "/hello.txt");
  ASSERT_TRUE(whole) << whole.error().message();
  EXPECT_EQ((*whole)->status(), 200);
  EXPECT_EQ(readBody(**whole), kHelloText);

  auto ranged = client->get(baseUrl + "/hello.txt", {{"Range", "bytes=10-"}});
  ASSERT_TRUE(ranged) << ranged.error().message();
  EXPECT_EQ((*ranged)->status(), 206);
  EXPECT_EQ(readBody(**ranged), std::string(kHelloText).substr(10));
}

TEST_F(HttpsTest, RefusesTheServerWithoutTheCaFile) {
  auto client = makeHttpClient();
  auto response = client->get(baseUrl + "/hello.txt");
  ASSERT_FALSE(response) << "an unknown authority was trusted";
  EXPECT_THAT(response.error().message(), ::testing::StartsWith("GET " + baseUrl + "/hello.txt: "));
}

}  // namespace
}  // namespace ql::platform
