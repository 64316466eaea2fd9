/*
 * A development file server for a patch folder. servedFile maps a request path to a canonical
 * regular file inside the root. DevServer wraps an httplib server whose one GET handler uses that
 * mapping: it answers 404 for anything refused and 416 for ranges past the end, and otherwise
 * streams the file through a content provider. bind must succeed before serve, which listens on
 * the bound socket until stop. run_serve parses the command line, checks the folder, binds and
 * then blocks in serve.
 */
#include "serve.hpp"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "commands.hpp"
#include "core/text.hpp"

namespace ql::tools {

namespace fs = std::filesystem;

std::optional<std::string> servedFile(const std::string& root, const std::string& requestPath) {
  if (requestPath.empty() || requestPath[0] != '/') return std::nullopt;
  fs::path relative;
  std::string_view rest(requestPath);
  // Splits on '/' and skips empty and "." segments, so "/a//./b" becomes a/b. ".." is refused
  // rather than resolved, and so are backslashes and NUL bytes.
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == ".." || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos)
      return std::nullopt;
    relative /= fs::path(segment);
  }
  std::error_code ec;
  // The root must exist, since canonical fails otherwise.
  fs::path base = fs::canonical(fs::path(root), ec);
  if (ec) return std::nullopt;
  // Resolving links last catches a link inside the folder that points out of it.
  fs::path target = fs::canonical(base / relative, ec);
  // A folder is served by its index page, as static servers do.
  if (!ec && fs::is_directory(target, ec)) target = fs::canonical(target / "index.html", ec);
  // A missing target, or a folder without index.html, leaves ec set and gives nullopt.
  if (ec || !fs::is_regular_file(target, ec)) return std::nullopt;
  // Compares whole path components, so a root of /srv/site does not contain /srv/site2/x even
  // though its text is a prefix.
  auto [rootEnd, targetAt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  if (rootEnd != base.end()) return std::nullopt;
  return target.string();
}

namespace {

// The media type a browser needs to show a page of the site; game files are plain bytes.
const char* contentType(const std::string& path) {
  static constexpr std::pair<std::string_view, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".jpg", "image/jpeg"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The first matching suffix wins. Matching is case-sensitive, so ".PNG" is served as
  // application/octet-stream.
  for (const auto& [suffix, type] : kTypes)
    if (path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      return type;
  return "application/octet-stream";
}

// True when one of the ranges asks for a byte the file has ("N-" or "N-M" with N inside the
// file, or a non-empty suffix "-N").
bool anySatisfiable(const httplib::Ranges& ranges, std::uintmax_t size) {
  for (const auto& [first, last] : ranges) {
    // When first is negative, the range counts only if last is positive and the file is not empty.
    // Otherwise first must lie before the end: for a 100-byte file, "99-" passes and "100-" fails.
    if (first < 0 ? last > 0 && size > 0 : static_cast<std::uintmax_t>(first) < size) return true;
  }
  return false;
}

}  // namespace

struct DevServer::Impl {
  std::string root;
  httplib::Server server;
};

DevServer::DevServer(std::string root) : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  // The handler uses this, so the DevServer must outlive serving.
  impl_->server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    auto path = servedFile(impl_->root, req.path);
    std::error_code ec;
    // A refused path gives size 0 and no stream, and a stream that fails to open also ends in the
    // 404 below.
    auto size = path ? fs::file_size(fs::path(*path), ec) : 0;
    auto file =
        path && !ec ? std::make_shared<std::ifstream>(fs::path(*path), std::ios::binary) : nullptr;
    if (!file || !*file) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    if (!req.ranges.empty() && !anySatisfiable(req.ranges, size)) {
      // The library would answer an empty 206; a client resuming a file must see 416.
      res.status = 416;
      res.set_header("Content-Range", strf("bytes */%llu", static_cast<unsigned long long>(size)));
      return;
    }
    const char* type = contentType(*path);
    if (size == 0) {
      res.set_content("", type);
      return;
    }
    // Streamed block by block from the requested offset: game files are far larger than the
    // memory a development server should take.
    res.set_content_provider(
        static_cast<std::size_t>(size), type,
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // Each call sends at most 64 KiB, and the library calls again at the next offset for the
          // rest.
          char buffer[64 * 1024];
          file->seekg(static_cast<std::streamoff>(offset));
          file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
          std::streamsize n = file->gcount();
          // A read of nothing or a failed write returns false, which ends the response.
          return n > 0 && sink.write(buffer, static_cast<std::size_t>(n));
        });
  });
}

DevServer::~DevServer() = default;

Result<int> DevServer::bind(const std::string& host, int port) {
  if (port == 0) {
    // A non-positive result falls through to the error below.
    int bound = impl_->server.bind_to_any_port(host);
    if (bound > 0) return bound;
  } else if (impl_->server.bind_to_port(host, port)) {
    return port;
  }
  return fail(strf("cannot listen on %s port %d", host, port));
}

bool DevServer::serve() {
  return impl_->server.listen_after_bind();
}

void DevServer::stop() {
  impl_->server.stop();
}

namespace {

constexpr const char* kServeUsage =
    "usage: tarnwick-patch serve DIR [--host 127.0.0.1] [--port N]\n";

int serveUsage(const char* problem) {
  std::fprintf(stderr, "tarnwick-patch serve: %s\n%s", problem, kServeUsage);
  return 2;
}

}  // namespace

int run_serve(int argc, char** argv) {
  std::string dir;
  std::string host = "127.0.0.1";
  int port = 8080;
  // The first argument not starting with '-' is the folder. A second one, or a lone "-", is
  // refused.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--host" || arg == "--port") {
      if (i + 1 >= argc) return serveUsage("missing value after an option");
      std::string value = argv[++i];
      if (arg == "--host") {
        host = value;
        continue;
      }
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      // strtol must consume the whole non-empty value, so "80x" and "" are refused, as is anything
      // outside 0 to 65535.
      if (value.empty() || *end != '\0' || n < 0 || n > 65535)
        return serveUsage("--port needs a number from 0 to 65535");
      port = static_cast<int>(n);
    } else if (!arg.empty() && arg[0] == '-') {
      return serveUsage(("unknown option " + std::string(arg)).c_str());
    } else if (dir.empty()) {
      dir = arg;
    } else {
      return serveUsage("only one folder can be served");
    }
  }
  if (dir.empty()) return serveUsage("missing folder");
  std::error_code ec;
  // With the error_code overload, a path that cannot be inspected also counts as not a folder.
  if (!fs::is_directory(fs::path(dir), ec)) {
    std::fprintf(stderr, "tarnwick-patch serve: %s is not a folder\n", dir.c_str());
    return 1;
  }

  DevServer server(dir);
  auto bound = server.bind(host, port);
  if (!bound) {
    std::fprintf(stderr, "tarnwick-patch serve: %s\n", bound.error().message().c_str());
    return 1;
  }
  std::fprintf(stderr, "serving %s at http://%s:%d/\n", dir.c_str(), host.c_str(), *bound);
  // Blocks here until the server stops, and returns status 1 when listening fails.
  return server.serve() ? 0 : 1;
}

}  // namespace ql::tools
