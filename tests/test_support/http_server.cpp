#include "test_support/http_server.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text.hpp"

namespace ql::test {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
const NativeSocket kNoSocket = INVALID_SOCKET;
constexpr int kShutBoth = SD_BOTH;
constexpr int kShutSend = SD_SEND;
constexpr int kSendFlags = 0;
void closeNative(NativeSocket s) {
  closesocket(s);
}
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kShutSend = SHUT_WR;
// On POSIX, a send to a peer that has closed raises SIGPIPE, which ends the process by default;
// with MSG_NOSIGNAL, send returns an error instead.
constexpr int kSendFlags = MSG_NOSIGNAL;  // a client that went away must not kill the tests
void closeNative(NativeSocket s) {
  ::close(s);
}
#endif

// Converts a stored integer handle back to the platform's socket type for the socket calls.
NativeSocket native(std::intptr_t s) {
  return static_cast<NativeSocket>(s);
}

// Caps both each send call and each body slice, so a pattern file of any size is generated 64 KiB
// at a time rather than all at once.
constexpr std::size_t kChunk = 64 * 1024;
// Once more than this many bytes have arrived without a blank line, the read loop gives up and the
// connection closes.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// Setup errors abort the whole process after naming the failed call on stderr.
[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "HttpTestServer: %s failed\n", what);
  std::abort();
}

// Returns -1 for anything that is not a hex digit, which lookupPath uses to copy a malformed
// escape literally.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path a request names: the part of an absolute URL after its host, without the query,
// percent escapes decoded.
std::string lookupPath(std::string_view target) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (startsWith(target, scheme)) {
      auto slash = target.find('/', scheme.size());
      target = slash == std::string_view::npos ? "/" : target.substr(slash);
    }
  }
  // The query is cut before decoding, so an encoded %3F stays part of the path.
  target = target.substr(0, target.find('?'));
  std::string out;
  for (std::size_t i = 0; i < target.size(); ++i) {
    // A '%' followed by two hex digits becomes one byte, so "/a%20b" becomes "/a b"; a '%' with
    // fewer than two characters after it, or with non-hex digits, is copied as it is.
    if (target[i] == '%' && i + 2 < target.size() && hexValue(target[i + 1]) >= 0 &&
        hexValue(target[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(target[i + 1]) * 16 + hexValue(target[i + 2])));
      i += 2;
    } else {
      out.push_back(target[i]);
    }
  }
  return out;
}

// "bytes=N-" or "bytes=N-M"; false for any other form, which the server then ignores.
bool parseRange(std::string_view value, std::int64_t& first, std::int64_t& last) {
  if (!startsWith(value, "bytes=")) return false;
  value.remove_prefix(6);
  auto dash = value.find('-');
  // A suffix range such as "bytes=-500" (dash first) and a value with no dash are both rejected.
  if (dash == 0 || dash == std::string_view::npos) return false;
  auto number = [](std::string_view digits, std::int64_t& out) {
    // At most 18 digits keeps out * 10 + digit below the int64 limit, since 10^18 - 1 is far under
    // 9.2 * 10^18.
    if (digits.empty() || digits.size() > 18) return false;
    out = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  if (!number(value.substr(0, dash), first)) return false;
  // last = -1 marks an open end, as in "bytes=10-"; answer then runs the range to the final byte.
  last = -1;
  std::string_view rest = value.substr(dash + 1);
  if (rest.empty()) return true;
  // "bytes=5-3" fails here, so an inverted range is ignored and the whole file goes out with
  // status 200.
  return number(rest, last) && last >= first;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    // Codes outside the list still get a reason phrase, so the status line keeps its three parts.
    default:
      return "Status";
  }
}

}  // namespace

// Waits until the socket has data (or its peer closed it); false once the server stops.
// Wine does not wake a blocked recv() when another thread shuts the socket down, so the
// wait goes in short slices that look at the stop flag between them.
bool HttpTestServer::waitReadable(std::intptr_t socket) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // The stop flag is read under the mutex once per slice, so a stop is seen within about 50
      // ms.
      if (stopping_) return false;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(native(socket), &set);
    timeval slice{0, 50000};
    // The first argument is the highest descriptor plus one; Winsock ignores it.
    int ready = ::select(static_cast<int>(native(socket)) + 1, &set, nullptr, nullptr, &slice);
    // select returns 0 on timeout, and the loop goes on; a positive count means data or end of
    // stream (which recv then reports as 0), and a negative one ends reading.
    if (ready != 0) return ready > 0;
  }
}

// Holds either literal bytes or a generated body of patternSize bytes. It is shared through
// shared_ptr, so a request in flight keeps its content even if setFile or removeFile replaces the
// entry meanwhile.
struct HttpTestServer::Content {
  std::string bytes;
  std::int64_t patternSize = -1;  // >= 0: generated content of that size instead of `bytes`

  std::int64_t size() const {
    return patternSize >= 0 ? patternSize : static_cast<std::int64_t>(bytes.size());
  }
  std::string slice(std::int64_t offset, std::size_t count) const {
    if (patternSize >= 0) return patternBytes(offset, count);
    return bytes.substr(static_cast<std::size_t>(offset), count);
  }
};

struct HttpTestServer::Connection {
  Socket socket;
  // Counts accepted connections from 1 and is copied into each recorded request, so tests can tell
  // which requests shared a connection.
  int number;
  bool open = true;  // guarded by the server's mutex; the socket is closed once, by its thread
  // Holds bytes read past the current request head; they are kept for the next pass of the
  // keep-alive loop.
  std::string received;
  std::thread thread;
};

// Returns the first header whose name matches ignoring case, or an empty string, so an absent
// header and an empty one read the same.
std::string HttpRecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoreCase(key, name)) return value;
  return {};
}

HttpTestServer::HttpTestServer() {
#ifdef _WIN32
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) die("WSAStartup");
#endif
  // Port 0 lets the system pick a free port; getsockname then reads which one was chosen, for
  // url() and the destructor's waker.
  NativeSocket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kNoSocket) die("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) die("bind");
  if (::listen(s, 64) != 0) die("listen");
  socklen_t len = sizeof addr;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) die("getsockname");
  listener_ = static_cast<Socket>(s);
  port_ = ntohs(addr.sin_port);
  // The thread starts last, after listener_ and port_ are set, because acceptLoop uses the
  // listener.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutting open sockets down makes blocked sends and recvs fail; the open check skips sockets
    // their thread has already closed.
    for (auto& c : connections_)
      if (c->open) ::shutdown(native(c->socket), kShutBoth);
  }
  // Ends any fault stall waiting in pause().
  stopSignal_.notify_all();
  // A connection to ourselves wakes the blocked accept(), which then sees `stopping_`.
  NativeSocket waker = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (waker != kNoSocket) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<unsigned short>(port_));
    (void)::connect(waker, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  // The accept thread is joined before connections_ is walked, because only acceptLoop adds
  // entries to it.
  acceptThread_.join();
  if (waker != kNoSocket) closeNative(waker);
  closeNative(native(listener_));
  // The joins run outside the mutex, because each serveConnection takes it to close its socket.
  for (auto& c : connections_) c->thread.join();
#ifdef _WIN32
  WSACleanup();
#endif
}

std::string HttpTestServer::url(std::string_view path) const {
  return strf("http://127.0.0.1:%d", port_) + std::string(path);
}

// Replaces any earlier content at path. Lookups compare against the decoded path from lookupPath
// exactly.
void HttpTestServer::setFile(const std::string& path, std::string bytes) {
  auto content = std::make_shared<Content>();
  content->bytes = std::move(bytes);
  std::lock_guard lock(mutex_);
  files_[path] = std::move(content);
}

void HttpTestServer::setPatternFile(const std::string& path, std::int64_t size) {
  auto content = std::make_shared<Content>();
  content->patternSize = size;
  std::lock_guard lock(mutex_);
  files_[path] = std::move(content);
}

// Byte i depends only on its absolute position, so a ranged answer equals the same bytes of the
// whole file. Position 0 gives 0x00 and position 1 gives 0x9E, the top 8 bits of the constant; the
// product wraps modulo 2^64.
std::string HttpTestServer::patternBytes(std::int64_t offset, std::size_t count) {
  // A multiplicative hash of the position: no short period, so a body shifted by any offset
  // does not compare equal.
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    auto pos = static_cast<std::uint64_t>(offset) + i;
    out[i] = static_cast<char>((pos * 0x9E3779B97F4A7C15ull) >> 56);
  }
  return out;
}

void HttpTestServer::removeFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  files_.erase(path);
}

void HttpTestServer::setFault(const std::string& path, HttpFault fault) {
  std::lock_guard lock(mutex_);
  // Replaces any fault already set for path; its times field decides how many requests it serves
  // (see takeFault).
  faults_[path] = std::move(fault);
}

void HttpTestServer::clearFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  faults_.erase(path);
}

std::vector<HttpRecordedRequest> HttpTestServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers iterate without holding the mutex while connection threads keep
  // recording.
  return requests_;
}

std::vector<HttpRecordedRequest> HttpTestServer::requestsFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<HttpRecordedRequest> out;
  for (const auto& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

void HttpTestServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void HttpTestServer::acceptLoop() {
  for (;;) {
    // accept blocks outside the lock, so setFile and the other calls are not held up while it
    // waits.
    NativeSocket s = ::accept(native(listener_), nullptr, nullptr);
    std::lock_guard lock(mutex_);
    // The stop check comes first, so the destructor's waker connection is closed rather than
    // served.
    if (stopping_) {
      if (s != kNoSocket) closeNative(s);
      return;
    }
    if (s == kNoSocket) continue;
    auto connection = std::make_unique<Connection>();
    connection->socket = static_cast<Socket>(s);
    connection->number = static_cast<int>(connections_.size()) + 1;
    // The pointer stays valid because connections_ owns the Connection until the destructor, which
    // joins the thread first.
    Connection* raw = connection.get();
    connections_.push_back(std::move(connection));
    // The thread member is set under the mutex; the destructor joins only after the accept thread
    // has ended, so every member is set by then.
    raw->thread = std::thread([this, raw] { serveConnection(raw); });
  }
}

void HttpTestServer::serveConnection(Connection* connection) {
  for (;;) {
    // Read one request head; a request body (none is expected) is not supported.
    std::size_t end;
    while ((end = connection->received.find("\r\n\r\n")) == std::string::npos) {
      if (connection->received.size() > kMaxHeaderBytes) break;
      if (!waitReadable(native(connection->socket))) break;
      char buffer[4096];
      int n = ::recv(native(connection->socket), buffer, sizeof buffer, 0);
      if (n <= 0) break;
      connection->received.append(buffer, static_cast<std::size_t>(n));
    }
    // end is still npos after any break (end of stream, error, stop or oversized head), which
    // closes the connection without an answer.
    if (end == std::string::npos) break;
    std::string head = connection->received.substr(0, end);
    // Bytes after the blank line stay in received as the start of the next request.
    connection->received.erase(0, end + 4);

    HttpRecordedRequest request;
    request.connection = connection->number;
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    auto firstSpace = requestLine.find(' ');
    auto secondSpace = requestLine.find(' ', firstSpace + 1);
    // A request line without two spaces closes the connection without recording or answering it.
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) break;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::string version = requestLine.substr(secondSpace + 1);
    request.path = lookupPath(request.target);
    // Walks the lines after the request line; lines without a colon are skipped, and leading
    // spaces and tabs are trimmed from values but trailing ones are kept.
    while (lineEnd != std::string::npos) {
      std::size_t start = lineEnd + 2;
      lineEnd = head.find("\r\n", start);
      std::string line =
          head.substr(start, lineEnd == std::string::npos ? lineEnd : lineEnd - start);
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      auto valueStart = line.find_first_not_of(" \t", colon + 1);
      request.headers.emplace_back(line.substr(0, colon),
                                   valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded before answering, so a test sees the request even when a fault stalls or cuts the
      // reply.
      requests_.push_back(request);
    }
    // Only HTTP/1.1 without "Connection: close" keeps the connection; HTTP/1.0 always closes after
    // one answer.
    bool clientKeepsAlive =
        version == "HTTP/1.1" && !equalsIgnoreCase(request.header("Connection"), "close");
    if (!answer(*connection, request, clientKeepsAlive) || !clientKeepsAlive) break;
  }
  // Closing and setting open = false under the mutex stops the destructor from shutting down a
  // socket this thread has already closed.
  std::lock_guard lock(mutex_);
  ::shutdown(native(connection->socket), kShutSend);
  closeNative(native(connection->socket));
  connection->open = false;
}

// Sends the answer to one request; false when the connection must close afterwards.
bool HttpTestServer::answer(Connection& connection, const HttpRecordedRequest& request,
                            bool keepAlive) {
  HttpFault fault = takeFault(request.path);
  // A stall that is ended by the server stopping closes the connection with nothing sent.
  if (fault.stallBeforeHeaders && !pause(fault.stallFor)) return false;

  int status = 200;
  std::string extraHeaders;
  std::shared_ptr<const Content> content;
  std::int64_t from = 0;
  std::int64_t length = 0;
  auto statusBody = [&](std::string body) {
    auto c = std::make_shared<Content>();
    c->bytes = std::move(body);
    content = c;
    length = content->size();
  };

  // Precedence: a redirect first (302 unless a status is given), then a forced status, then 404
  // for unknown paths, then the file.
  if (!fault.redirectTo.empty()) {
    status = fault.status != 0 ? fault.status : 302;
    extraHeaders += "Location: " + fault.redirectTo + "\r\n";
    statusBody(fault.body);
  } else if (fault.status != 0) {
    status = fault.status;
    statusBody(fault.body);
  } else if (!(content = findContent(request.path))) {
    status = 404;
    statusBody("not found");
  } else {
    std::int64_t first = 0, last = -1;
    std::int64_t size = content->size();
    length = size;
    // With a 19-byte file, "bytes=10-" gives 206, from 10, length 9 and "Content-Range: bytes
    // 10-18/19"; "bytes=19-" gives 416 with an empty body; a last byte past the end is clamped to
    // size - 1.
    if (!fault.ignoreRange && parseRange(request.header("Range"), first, last)) {
      if (first >= size) {
        status = 416;
        extraHeaders += strf("Content-Range: bytes */%lld\r\n", size);
        length = 0;
      } else {
        if (last < 0 || last >= size) last = size - 1;
        status = 206;
        from = first;
        length = last - first + 1;
        extraHeaders += strf("Content-Range: bytes %lld-%lld/%lld\r\n", first, last, size);
      }
    }
  }

  // Without Content-Length, or with a cut body, the client can only find the end by the close, so
  // the connection is closed.
  bool closeAfter = !keepAlive || fault.noContentLength || fault.cutAfter >= 0;
  std::string head = strf("HTTP/1.1 %d %s\r\n", status, reasonPhrase(status));
  head += "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\n";
  if (!fault.noContentLength) head += strf("Content-Length: %lld\r\n", length);
  head += extraHeaders;
  head += closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  if (!sendAll(connection, head.data(), head.size())) return false;
  // True only when the whole body went out and the connection may stay open.
  return sendBody(connection, *content, from, length, fault) && !closeAfter;
}

bool HttpTestServer::sendBody(Connection& connection, const Content& content, std::int64_t from,
                              std::int64_t length, const HttpFault& fault) {
  // Chunks are trimmed so stall and cut points fall on chunk edges: for length 100000 and
  // stallAfter 70000, it sends 65536 bytes, then 4464, pauses, then sends 30000.
  std::int64_t sent = 0;
  bool stalled = false;
  for (;;) {
    // The stall happens once, at the first point where sent reaches stallAfter.
    if (!stalled && fault.stallAfter >= 0 && sent >= fault.stallAfter) {
      stalled = true;
      if (!pause(fault.stallFor)) return false;
    }
    // A cut returns false before length is reached, so the client sees a short body and then the
    // close.
    if (fault.cutAfter >= 0 && sent >= fault.cutAfter) return false;
    if (sent >= length) return true;
    std::int64_t chunk = std::min<std::int64_t>(kChunk, length - sent);
    if (!stalled && fault.stallAfter > sent) chunk = std::min(chunk, fault.stallAfter - sent);
    if (fault.cutAfter > sent) chunk = std::min(chunk, fault.cutAfter - sent);
    std::string bytes = content.slice(from + sent, static_cast<std::size_t>(chunk));
    if (!sendAll(connection, bytes.data(), bytes.size())) return false;
    sent += chunk;
  }
}

bool HttpTestServer::sendAll(Connection& connection, const char* data, std::size_t size) {
  while (size > 0) {
    int n = ::send(native(connection.socket), data,
                   static_cast<int>(std::min<std::size_t>(size, kChunk)), kSendFlags);
    // send may take fewer bytes than offered, so the loop advances by n; an error or a closed peer
    // (n <= 0) returns false.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool HttpTestServer::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns true when stopping_ became set, so pause gives false on stop
  // and true once the full duration has passed.
  return !stopSignal_.wait_for(lock, duration, [this] { return stopping_; });
}

std::shared_ptr<const HttpTestServer::Content> HttpTestServer::findContent(
    const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(path);
  // Returns a copy of the shared pointer taken under the lock, so the content outlives a later
  // removeFile.
  return it == files_.end() ? nullptr : it->second;
}

HttpFault HttpTestServer::takeFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(path);
  if (it == faults_.end()) return {};
  HttpFault fault = it->second;
  // A positive times counts down per request and erases the fault at zero: with times 2, the first
  // request leaves 1 and the second removes the fault. Times of 0 or less keep it for every
  // request.
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  return fault;
}

}  // namespace ql::test
