// HTTP client over WinHTTP in its synchronous form: get() sends the request and waits for the
// headers, read() is WinHttpReadData. WinHTTP keeps the connections of its session for reuse.
//
// Proxies come from the standard environment variables (as on every other system), not from
// the system's settings, so the launcher behaves the same everywhere. TLS is verified by the
// system against its own trusted authorities.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "core/text.hpp"
#include "platform/http.hpp"
#include "platform/process.hpp"
#include "platform/windows/http_proxy.hpp"
#include "platform/windows/win_text.hpp"

namespace ql::platform {
namespace {

using win::widen;

constexpr DWORD kMaxRedirects = 10;
constexpr int kConnectTimeoutMs = 30000;
constexpr const wchar_t* kUserAgent = L"tarnwick-launcher";

// Owns one WinHTTP handle.
class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_) WinHttpCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

std::string winHttpErrorText(DWORD code) { return win::errorText(code, L"winhttp.dll"); }

std::string stallText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0)
    return strf("no data received for %lld s", static_cast<long long>(d.count() / 1000));
  return strf("no data received for %lld ms", static_cast<long long>(d.count()));
}

// Percent-escapes the bytes that may not stand in a request line as they are (controls,
// space, non-ASCII), so WinHTTP sends exactly what the caller escaped and nothing else.
std::wstring requestTarget(std::wstring_view pathAndQuery) {
  std::string utf8 = win::narrow(pathAndQuery);
  std::string out;
  for (unsigned char c : utf8) {
    if (c <= 0x20 || c >= 0x7f)
      out += strf("%%%02X", static_cast<unsigned>(c));
    else
      out.push_back(static_cast<char>(c));
  }
  return widen(out.empty() ? "/" : out);
}

class WinHttpResponse final : public HttpResponse {
 public:
  WinHttpResponse(std::string url, Handle connection, Handle request,
                  std::chrono::milliseconds stall)
      : url_(std::move(url)),
        connection_(std::move(connection)),
        request_(std::move(request)),
        stallTimeout_(stall) {}

  Status receive() {
    if (!WinHttpReceiveResponse(request_.get(), nullptr)) return transferError(GetLastError());
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return transferError(GetLastError());
    status_ = static_cast<int>(status);
    wchar_t length[32];
    size = sizeof length;
    if (WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH,
                            WINHTTP_HEADER_NAME_BY_INDEX, length, &size, WINHTTP_NO_HEADER_INDEX))
      contentLength_ = std::wcstoll(length, nullptr, 10);
    return ok;
  }

  int status() const override { return status_; }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (size == 0) return std::size_t{0};
    // Ask only for what has arrived: a read of more may wait for bytes that a stalled server
    // never sends, holding back the ones already here.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request_.get(), &available))
      return std::unexpected(transferError(GetLastError()).error());
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, available));
    if (want > 0 && !WinHttpReadData(request_.get(), buffer, want, &got))
      return std::unexpected(transferError(GetLastError()).error());
    received_ += got;
    // A connection that closes before the announced length is a broken transfer, not the
    // end of the body.
    if (got == 0 && contentLength_ >= 0 && received_ < contentLength_)
      return std::unexpected(Error(strf("GET %s: connection closed after %lld of %lld bytes",
                                        url_, received_, contentLength_)));
    return static_cast<std::size_t>(got);
  }

  Status transferError(DWORD code) const {
    // Wine reports the socket's own timeout code where Windows reports WinHTTP's.
    const bool timedOut = code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT;
    std::string text = timedOut ? stallText(stallTimeout_) : winHttpErrorText(code);
    return fail("GET " + url_ + ": " + text);
  }

 private:
  std::string url_;
  Handle connection_;
  Handle request_;  // closed before the connection
  std::chrono::milliseconds stallTimeout_;
  int status_ = 0;
  std::int64_t contentLength_ = -1;
  std::int64_t received_ = 0;
};

class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(const HttpClientOptions& options) : options_(options) {}

  Result<std::unique_ptr<HttpResponse>> get(const std::string& url,
                                            const HttpHeaders& headers) override {
    auto failed = [&](std::string text) { return fail("GET " + url + ": " + text); };

    std::wstring wideUrl = widen(url);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
      return failed("unsupported address");
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target = requestTarget(std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                        std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength));
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    HINTERNET session = sessionFor(win::proxyFor(win::narrow(host), secure, getEnv));
    if (!session) return failed(winHttpErrorText(GetLastError()));
    Handle connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
    if (!connection) return failed(winHttpErrorText(GetLastError()));
    DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                  (secure ? WINHTTP_FLAG_SECURE : 0);
    Handle request(WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) return failed(winHttpErrorText(GetLastError()));

    DWORD disable = WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
    std::wstring headerLines;
    for (const auto& [name, value] : headers) headerLines += widen(name + ": " + value + "\r\n");
    if (!headerLines.empty() &&
        !WinHttpAddRequestHeaders(request.get(), headerLines.c_str(), static_cast<DWORD>(-1),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
      return failed(winHttpErrorText(GetLastError()));
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
      return failed(winHttpErrorText(GetLastError()));

    auto response = std::make_unique<WinHttpResponse>(url, std::move(connection),
                                                      std::move(request), options_.stallTimeout);
    if (auto received = response->receive(); !received) return std::unexpected(received.error());
    return std::unique_ptr<HttpResponse>(std::move(response));
  }

 private:
  // One session per proxy ("" for direct connections): the proxy is a session setting, and
  // each session keeps its own connections for reuse. Sessions live as long as the client.
  HINTERNET sessionFor(const std::string& proxy) {
    std::lock_guard lock(mutex_);
    if (auto found = sessions_.find(proxy); found != sessions_.end()) return found->second.get();
    std::wstring wideProxy = widen(proxy);
    Handle session(proxy.empty()
                       ? WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)
                       : WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                     wideProxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return nullptr;
    // No limit on a whole transfer: the receive timeout bounds each wait for data instead.
    int stall = static_cast<int>(options_.stallTimeout.count());
    WinHttpSetTimeouts(session.get(), kConnectTimeoutMs, kConnectTimeoutMs, stall, stall);
    // The wait for the response headers has a separate limit (90 s unless set).
    DWORD headerWait = static_cast<DWORD>(stall);
    WinHttpSetOption(session.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headerWait,
                     sizeof headerWait);
    DWORD redirects = kMaxRedirects;
    WinHttpSetOption(session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                     sizeof redirects);
    return sessions_.emplace(proxy, std::move(session)).first->second.get();
  }

  HttpClientOptions options_;
  std::mutex mutex_;
  std::map<std::string, Handle> sessions_;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpClientOptions& options) {
  return std::make_unique<WinHttpClient>(options);
}

}  // namespace ql::platform
