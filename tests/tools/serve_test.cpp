// The development server of tarnwick-patch: what it serves and what it refuses.
#include "serve.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "platform/http.hpp"
#include "test_support/temp_dir.hpp"

namespace ql::tools {
namespace {

// Two separate temporary folders let the test put a file outside the served root and reach it
// through symlinks and "..". Each case pairs a request path with the canonical path servedFile
// should return, or nullopt for a refusal. Because the expected values are canonical, a link that
// stays inside the root is expected to resolve to its target.
TEST(ServedFileTest, StaysInsideTheFolder) {
  test::TempDir root;
  test::TempDir outside;
  root.write("a.txt", "a");
  root.write("sub/b.txt", "b");
  root.write("page/index.html", "<p>");
  outside.write("secret.txt", "secret");
  std::filesystem::create_symlink(outside.path("secret.txt"), root.path("link-out"));
  std::filesystem::create_symlink(outside.root(), root.path("dir-out"));
  std::filesystem::create_symlink(root.path("a.txt"), root.path("link-in"));
  // std::filesystem::canonical resolves symlinks and "." parts, and it throws for a path that does
  // not exist, so it is only applied to files the test has written.
  auto canonical = [](const std::string& p) { return std::filesystem::canonical(p).string(); };

  struct Case {
    std::string request;
    std::optional<std::string> served;
  } cases[] = {
      {"/a.txt", canonical(root.path("a.txt"))},
      {"/sub/b.txt", canonical(root.path("sub/b.txt"))},
      {"//sub/./b.txt", canonical(root.path("sub/b.txt"))},
      {"/link-in", canonical(root.path("a.txt"))},
      {"/../" + std::filesystem::path(outside.root()).filename().string() + "/secret.txt",
       std::nullopt},
      {"/sub/../a.txt", std::nullopt},
      {"/link-out", std::nullopt},
      {"/dir-out/secret.txt", std::nullopt},
      {"/sub\\..\\a.txt", std::nullopt},
      {"/sub", std::nullopt},
      {"/page", canonical(root.path("page/index.html"))},
      {"/page/", canonical(root.path("page/index.html"))},
      {"/missing", std::nullopt},
      {"a.txt", std::nullopt},
  };
  // The loop gives no case number, so streaming the request string into each expectation is what
  // names the failing case.
  for (const auto& c : cases) EXPECT_EQ(servedFile(root.root(), c.request), c.served) << c.request;
}

// Binding to port 0 lets the system choose a free port, which bind returns. serve runs on its own
// thread until stop is called.
TEST(DevServerTest, ServesRangesAndRefusesAnOffsetPastTheEnd) {
  test::TempDir root;
  root.write("files/base/data.grf", "0123456789");
  DevServer server(root.root());
  auto port = server.bind("127.0.0.1", 0);
  ASSERT_TRUE(port) << port.error().message();
  std::thread serving([&] { server.serve(); });
  auto client = platform::makeHttpClient();
  std::string url = "http://127.0.0.1:" + std::to_string(*port);

  // With the ten-byte file, bytes=4- yields the last six bytes. bytes=10- starts exactly at the
  // end, which the server answers with 416 and an empty body.
  struct Case {
    const char* path;
    const char* range;
    int status;
    std::string body;
  } cases[] = {
      {"/files/base/data.grf", nullptr, 200, "0123456789"},
      {"/files/base/data.grf", "bytes=4-", 206, "456789"},
      {"/files/base/data.grf", "bytes=10-", 416, ""},
      {"/files/base/missing", nullptr, 404, "not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + (c.range ? c.range : ""));
    platform::HttpHeaders headers;
    if (c.range) headers.emplace_back("Range", c.range);
    auto response = client->get(url + c.path, headers);
    if (!response) {
      ADD_FAILURE() << response.error().message();
      continue;
    }
    EXPECT_EQ((*response)->status(), c.status);
    std::string body;
    char buffer[4096];
    // Reads until read returns zero bytes or an error. An error is recorded and also ends the
    // loop, so a broken response cannot keep it spinning.
    for (;;) {
      auto n = (*response)->read(buffer, sizeof buffer);
      if (!n) ADD_FAILURE() << n.error().message();
      if (!n || *n == 0) break;
      body.append(buffer, *n);
    }
    EXPECT_EQ(body, c.body);
  }
  client.reset();  // closes the kept-alive connection, which the server would wait out
  // stop has to come before join, because the serving thread only returns from serve after stop.
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace ql::tools
