// The script bridge, apart from any browser: the page's side as script text, the messages it
// sends, the table of bound operations and the scripts that settle the page's promises. Each
// window host carries the messages between the browser and a Bridge.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "window/host.hpp"

namespace ql::bridge {

// The page-global function through which the host settles a promise.
inline constexpr std::string_view kSettleFunction = "__quillmoorSettle";

// 32 random hexadecimal digits; a new one for every run.
std::string newToken();

struct ScriptSettings {
  // Carried by every message; the host drops messages without it. It lives only inside the
  // script's closure, so neither the page's other scripts nor any frame can read it.
  std::string token;
  // The address of the launcher's own document. The script installs nothing in any other
  // document, so a document that the top frame was navigated to never gets the functions.
  std::string pageUrl;
  // A script expression that evaluates to a function sending one text message to the host,
  // such as "(m) => chrome.webview.postMessage(m)". It is evaluated once, before any page
  // script runs, so the page cannot swap it later.
  std::string sendExpression;
  std::vector<std::string> names;
};

// The page's side: installs every name as a function of the window object that returns a
// promise and sends {token, seq, name, args} as JSON text.
std::string pageScript(const ScriptSettings& settings);

struct Call {
  std::string doc;  // the sending document's random id: a settle never reaches a reloaded page
  std::int64_t seq = 0;
  std::string name;
  json::Value args;  // always an array
};

// Decodes one message of the page's side. Fails for anything that is not a well-formed call
// carrying `token`.
Result<Call> decodeMessage(std::string_view text, std::string_view token);

// The script that resolves promise `seq` of document `doc` with the result's JSON, or rejects it with the error's
// message as a plain text value.
std::string settleScript(const std::string& doc, std::int64_t seq,
                         const Result<json::OutValue>& result);

// The host's table of bound operations.
class Bridge {
 public:
  explicit Bridge(std::string token) : token_(std::move(token)) {}

  const std::string& token() const { return token_; }
  // Fails for an empty operation or name. A name bound again gets the new operation.
  Status bind(const std::string& name, BoundOperation operation);
  std::vector<std::string> names() const;

  // Runs the call that `message` carries, synchronously, and returns the script that settles
  // its promise. Returns nothing for a message that is dropped (foreign or malformed): such a
  // message has no promise of ours to settle.
  std::optional<std::string> handle(std::string_view message) const;

 private:
  std::string token_;
  std::map<std::string, BoundOperation> operations_;
};

}  // namespace ql::bridge
