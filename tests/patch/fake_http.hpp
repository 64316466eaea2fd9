// A scripted stand-in for the HTTP client: serves files by address (honouring "Range:
// bytes=N-"), plays scripted replies first (status codes, cut bodies, broken connections,
// refused connections), records every request, and delivers bodies in small blocks so that
// block-by-block behaviour shows.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "platform/http.hpp"
#include "platform/sha256.hpp"

namespace ql::test {

struct FakeReply {
  int status = 200;
  std::string body;
  // The connection breaks (a read error) after this many body bytes.
  std::optional<std::size_t> breakAfter;
  // No response at all: the transport fails before the status.
  bool refuse = false;
};

struct FakeRequest {
  std::string url;
  std::string range;  // the Range header, empty when none was sent
};

class FakeHttp : public platform::HttpClient {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::deque<FakeReply>> script;
  std::vector<FakeRequest> requests;
  std::size_t blockSize = 7;
  std::function<void()> onBlock;  // runs as each body block is delivered

  Result<std::unique_ptr<platform::HttpResponse>> get(
      const std::string& url, const platform::HttpHeaders& headers) override {
    FakeRequest request{url, {}};
    for (const auto& [name, value] : headers)
      if (name == "Range") request.range = value;
    requests.push_back(request);

    FakeReply reply = serve(url, request.range);
    if (reply.refuse) return fail("connect " + url + ": connection refused");
    return std::make_unique<Response>(std::move(reply), *this);
  }

  std::vector<std::string> ranges() const {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.range);
    return out;
  }

 private:
  FakeReply serve(const std::string& url, const std::string& range) {
    if (auto it = script.find(url); it != script.end() && !it->second.empty()) {
      FakeReply reply = std::move(it->second.front());
      it->second.pop_front();
      return reply;
    }
    auto file = files.find(url);
    if (file == files.end()) return {404, "not found"};
    if (range.empty()) return {200, file->second};
    const std::size_t from = std::stoull(range.substr(std::string("bytes=").size()));
    if (from >= file->second.size()) return {416, ""};
    return {206, file->second.substr(from)};
  }

  class Response : public platform::HttpResponse {
   public:
    Response(FakeReply reply, FakeHttp& owner) : reply_(std::move(reply)), owner_(owner) {}
    int status() const override { return reply_.status; }
    Result<std::size_t> read(char* buffer, std::size_t size) override {
      std::size_t end = reply_.body.size();
      if (reply_.breakAfter) end = std::min(end, *reply_.breakAfter);
      if (pos_ >= end) {
        if (reply_.breakAfter && pos_ >= *reply_.breakAfter)
          return fail("read: connection reset by peer");
        return 0;
      }
      const std::size_t n = std::min({size, owner_.blockSize, end - pos_});
      std::copy_n(reply_.body.data() + pos_, n, buffer);
      pos_ += n;
      if (owner_.onBlock) owner_.onBlock();
      return n;
    }

   private:
    FakeReply reply_;
    FakeHttp& owner_;
    std::size_t pos_ = 0;
  };
};

inline std::string sha256Hex(const std::string& bytes) {
  platform::Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return toHex(sha.finish());
}

}  // namespace ql::test
