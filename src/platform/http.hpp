// HTTP client with a pull-style body: get() returns once the status and headers are in, and
// the caller reads the body block by block until read() returns 0. Redirects are followed
// (at most 10), proxies come from the standard environment variables, TLS is always verified.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace ql::platform {

class HttpResponse {
 public:
  virtual ~HttpResponse() = default;  // closes the body
  virtual int status() const = 0;
  // Reads up to `size` bytes of the body. Returns 0 at the end of the body.
  virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends GET. A transport failure (no connection, name not found, TLS) is the error.
  virtual Result<std::unique_ptr<HttpResponse>> get(const std::string& url,
                                                   const HttpHeaders& headers = {}) = 0;
};

struct HttpClientOptions {
  // A PEM file of extra trusted certificate authorities (besides the system's).
  std::string caFile;
  // A transfer that receives no byte for this long fails, so a silent server cannot hold
  // a download (or the window waiting for the manifest) forever.
  std::chrono::milliseconds stallTimeout{std::chrono::seconds(60)};
};

// Safe to use from one thread at a time per request; the client itself may be shared by the
// UI thread and one background task.
std::unique_ptr<HttpClient> makeHttpClient(const HttpClientOptions& options = {});

}  // namespace ql::platform
