// HTTP client over libcurl's multi interface, driven from read(): the write callback fills a
// small buffer and read() runs the transfer only while that buffer is empty, so a download
// of any size holds at most a few blocks in memory.
//
// Each request has its own easy and multi handle, so the UI thread and a background task
// never drive the same handle; connections, DNS answers and TLS sessions live in one share
// handle (under its locks), so keep-alive connections are reused across requests.
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "core/text.hpp"
#include "platform/http.hpp"

namespace ql::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kIdleConnectionSeconds = 90;
// Above this many unread bytes the write callback pauses the transfer until read() drains it.
constexpr std::size_t kMaxBuffered = 1 << 20;

// The connection cache and the other shared data, one lock per kind of data.
class Share {
 public:
  Share() : handle_(curl_share_init()) {
    curl_share_setopt(handle_, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(handle_, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    curl_share_setopt(handle_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Share() { curl_share_cleanup(handle_); }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  CURLSH* handle() const { return handle_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->mutexes_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->mutexes_[index(data)].unlock();
  }
  static std::size_t index(curl_lock_data data) {
    auto i = static_cast<std::size_t>(data);
    return i < CURL_LOCK_DATA_LAST ? i : 0;
  }

  CURLSH* handle_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// libcurl takes the proxy of an http:// address only from lower-case http_proxy (upper case
// is ignored there because CGI servers put a request header into HTTP_PROXY). A desktop
// program has no such risk and users set HTTP_PROXY too, so it is honoured here. NO_PROXY
// still applies: libcurl checks it for an explicitly set proxy as well.
std::string upperCaseHttpProxy(std::string_view url) {
  if (!startsWith(url, "http://") || !envValue("http_proxy").empty()) return {};
  return envValue("HTTP_PROXY");
}

std::string formatDuration(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return strf("%lld s", static_cast<long long>(d.count() / 1000));
  return strf("%lld ms", static_cast<long long>(d.count()));
}

class CurlResponse final : public HttpResponse {
 public:
  CurlResponse(std::shared_ptr<Share> share, std::string url, std::chrono::milliseconds stall)
      : share_(std::move(share)),
        url_(std::move(url)),
        stallTimeout_(stall),
        easy_(curl_easy_init()),
        multi_(curl_multi_init()) {}

  ~CurlResponse() override {
    // Removing an unfinished transfer closes its connection instead of returning it to the
    // cache, so a body abandoned half way never leaks into the next request.
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    if (headerList_) curl_slist_free_all(headerList_);
  }

  Status start(const HttpHeaders& headers, const std::string& caFile) {
    if (!easy_ || !multi_) return fail("GET " + url_ + ": cannot create a transfer");
    for (const auto& [name, value] : headers) {
      std::string line = name + ": " + value;
      curl_slist* next = curl_slist_append(headerList_, line.c_str());
      if (!next) return fail("GET " + url_ + ": out of memory");
      headerList_ = next;
    }
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy_, CURLOPT_SHARE, share_->handle());
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy_, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
      // CAINFO replaces the default bundle file; the hashed system folder stays in CAPATH,
      // so both the system's authorities and the extra ones are trusted.
      const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
      curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile.c_str());
      curl_easy_setopt(easy_, CURLOPT_CAPATH,
                       info && info->capath ? info->capath : "/etc/ssl/certs");
    }
    if (std::string proxy = upperCaseHttpProxy(url_); !proxy.empty())
      curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
      return fail("GET " + url_ + ": cannot start the transfer");

    if (auto driven = driveUntil([this] { return headersDone_; }); !driven) return driven;
    if (!headersDone_) {
      if (result_ != CURLE_OK) return std::unexpected(transferError());
      long code = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
      status_ = static_cast<int>(code);
      headersDone_ = true;
    }
    return ok;
  }

  int status() const override { return status_; }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (size == 0) return std::size_t{0};
    if (pending() == 0 && !finished_) {
      if (paused_) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);  // may deliver the held block right away
      }
      if (auto driven = driveUntil([this] { return pending() > 0; }); !driven)
        return std::unexpected(driven.error());
    }
    if (std::size_t n = std::min(size, pending()); n > 0) {
      std::copy_n(body_.data() + bodyPos_, n, buffer);
      bodyPos_ += n;
      if (bodyPos_ == body_.size()) {
        body_.clear();
        bodyPos_ = 0;
      }
      return n;
    }
    if (result_ != CURLE_OK) return std::unexpected(transferError());
    return std::size_t{0};
  }

 private:
  std::size_t pending() const { return body_.size() - bodyPos_; }

  Error transferError() const {
    std::string detail = errorBuffer_[0] ? std::string(errorBuffer_) : curl_easy_strerror(result_);
    return Error("GET " + url_ + ": " + trimTrailing(detail, '\n'));
  }

  // Runs the transfer until `done()` holds or the transfer ends. Fails when the transfer
  // receives nothing for the stall timeout while this call waits.
  template <class Done>
  Status driveUntil(Done done) {
    const auto waitStart = Clock::now();
    for (;;) {
      int running = 0;
      if (CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK)
        return fail("GET " + url_ + ": " + curl_multi_strerror(mc));
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg == CURLMSG_DONE) {
          finished_ = true;
          result_ = msg->data.result;
        }
      }
      if (done() || finished_) return ok;
      auto quietSince = std::max(waitStart, lastByte_);
      auto left = stallTimeout_ -
                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quietSince);
      if (left.count() <= 0) {
        finished_ = true;
        result_ = CURLE_OPERATION_TIMEDOUT;
        std::snprintf(errorBuffer_, sizeof errorBuffer_, "no data received for %s",
                      formatDuration(stallTimeout_).c_str());
        return std::unexpected(transferError());
      }
      int waitMs = static_cast<int>(std::min<long long>(left.count(), 1000));
      if (CURLMcode mc = curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr); mc != CURLM_OK)
        return fail("GET " + url_ + ": " + curl_multi_strerror(mc));
    }
  }

  // Header lines of every response on the way, redirects included. The status and the end of
  // the headers count only for the response that is not followed any further.
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<CurlResponse*>(self);
    std::string_view line(data, size * count);
    r->lastByte_ = Clock::now();
    if (startsWith(line, "HTTP/")) {
      auto space = line.find(' ');
      r->blockStatus_ = space == std::string_view::npos ? 0 : std::atoi(line.data() + space + 1);
      r->blockRedirects_ = false;
    } else if (line.size() > 9 && equalsIgnoreCase(line.substr(0, 9), "location:")) {
      // libcurl follows any 3xx answer with a non-empty Location.
      auto value = line.substr(9);
      r->blockRedirects_ = value.find_first_not_of(" \t\r\n") != std::string_view::npos;
    } else if (line == "\r\n" || line == "\n") {
      bool interim = r->blockStatus_ >= 100 && r->blockStatus_ < 200;
      bool followed = r->blockStatus_ >= 300 && r->blockStatus_ < 400 && r->blockRedirects_;
      if (!interim && !followed) {
        r->status_ = r->blockStatus_;
        r->headersDone_ = true;
      }
    }
    return size * count;
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<CurlResponse*>(self);
    std::size_t n = size * count;
    r->lastByte_ = Clock::now();
    if (!r->headersDone_) return n;  // the body of a redirect that is being followed
    if (r->pending() >= kMaxBuffered) {
      r->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    r->body_.append(data, n);
    return n;
  }

  std::shared_ptr<Share> share_;  // outlives the easy handle that uses it
  std::string url_;
  std::chrono::milliseconds stallTimeout_;
  CURL* easy_;
  CURLM* multi_;
  curl_slist* headerList_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};

  int blockStatus_ = 0;
  bool blockRedirects_ = false;
  bool headersDone_ = false;
  int status_ = 0;

  std::string body_;
  std::size_t bodyPos_ = 0;
  bool paused_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  Clock::time_point lastByte_{};
};

class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(const HttpClientOptions& options)
      : options_(options), share_(std::make_shared<Share>()) {}

  Result<std::unique_ptr<HttpResponse>> get(const std::string& url,
                                            const HttpHeaders& headers) override {
    auto response = std::make_unique<CurlResponse>(share_, url, options_.stallTimeout);
    if (auto started = response->start(headers, options_.caFile); !started)
      return std::unexpected(started.error());
    return std::unique_ptr<HttpResponse>(std::move(response));
  }

 private:
  HttpClientOptions options_;
  std::shared_ptr<Share> share_;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpClientOptions& options) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::make_unique<CurlClient>(options);
}

}  // namespace ql::platform
