// Errors are values: every operation that can fail returns Result<T> or Status.
// An Error carries its message and, when it wraps another error, that cause; wrapping
// keeps the cause reachable so a fixed error is still recognised inside a longer message.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace ql {

class Error {
 public:
  explicit Error(std::string message)
      : node_(std::make_shared<const Node>(Node{std::move(message), nullptr})) {}

  // A new error whose message is `before` + cause's message + `after`, keeping `cause`.
  static Error wrap(std::string_view before, const Error& cause, std::string_view after = {}) {
    std::string text;
    text.reserve(before.size() + cause.message().size() + after.size());
    text.append(before).append(cause.message()).append(after);
    Error e(std::move(text));
    e.node_ = std::make_shared<const Node>(Node{e.node_->message, cause.node_});
    return e;
  }

  const std::string& message() const { return node_->message; }

  // True when this error is `fixed` itself or wraps it, at any depth. Fixed errors are
  // recognised by identity, never by their text.
  bool is(const Error& fixed) const {
    for (const Node* n = node_.get(); n != nullptr; n = n->cause.get())
      if (n == fixed.node_.get()) return true;
    return false;
  }

 private:
  struct Node {
    std::string message;
    std::shared_ptr<const Node> cause;
  };
  std::shared_ptr<const Node> node_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(const Error& e) { return std::unexpected(e); }

inline const Status ok{};

// The server answered a ranged request with 416: the partial file cannot be continued.
inline const Error errNotContinued{"the server did not continue the file"};
// A new launcher process was started; this one must close now.
inline const Error errLauncherRestarted{"launcher restarted"};

}  // namespace ql
