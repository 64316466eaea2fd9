// The manifest: fetched anew on every call, decoded straight from the response body (no
// copy of the whole body, no size limit), kept as the last good one.
#include <istream>
#include <optional>
#include <streambuf>

#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "patch/stream.hpp"

namespace ql {

namespace {

// Presents a pull-style response body as a stream for the JSON reader. A transport error
// ends the stream and is kept, so the caller reports it rather than the reader's complaint
// about a cut document.
class BodyStreamBuf : public std::streambuf {
 public:
  explicit BodyStreamBuf(platform::HttpResponse& body)
      : body_(body), buffer_(std::make_unique_for_overwrite<char[]>(stream::kBlockSize)) {}

  const std::optional<Error>& error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    auto n = body_.read(buffer_.get(), stream::kBlockSize);
    if (!n) {
      error_ = n.error();
      return traits_type::eof();
    }
    if (*n == 0) return traits_type::eof();
    setg(buffer_.get(), buffer_.get(), buffer_.get() + *n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  platform::HttpResponse& body_;
  std::unique_ptr<char[]> buffer_;
  std::optional<Error> error_;
};

}  // namespace

const std::vector<FileEntry>& Manifest::group(const std::string& name) const {
  static const std::vector<FileEntry> none;
  auto it = Groups.find(name);
  return it == Groups.end() ? none : it->second;
}

Result<std::shared_ptr<const Manifest>> Patcher::FetchManifest() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(env.wallClock().time_since_epoch()).count();
  const std::string url =
      trimTrailing(cfg.PatchURL, '/') + "/manifest.json?t=" + strf("%lld", seconds);
  auto response = client->get(url);
  if (!response) return std::unexpected(response.error());
  platform::HttpResponse& body = **response;
  if (body.status() != 200) return fail(strf("manifest: HTTP %d", body.status()));

  BodyStreamBuf buffer(body);
  std::istream in(&buffer);
  auto value = json::parseFirst(in);
  if (!value) return std::unexpected(buffer.error().value_or(value.error()));

  auto fresh = std::make_shared<Manifest>();
  if (auto r = json::read(*value, *fresh, "manifest"); !r) return std::unexpected(r.error());
  std::shared_ptr<const Manifest> stored = std::move(fresh);
  manifest_.store(stored);
  return stored;
}

}  // namespace ql
