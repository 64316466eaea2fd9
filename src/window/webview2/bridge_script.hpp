// The page's side of the script bridge and the messages that cross it. The page posts
// {"id": n, "name": "...", "args": [...]} as a text message; the host answers by running
// settle(id, ok, value) in the page.
#pragma once

#include <optional>
#include <string>

#include "core/json.hpp"

namespace ql::webview2 {

// Installed in every document before its own scripts: the pending-call table and the call.
// Child frames get nothing: only the top-level document (our page) may call the launcher.
std::string bridgeScript();
// Defines window[name] as a function that calls the bound operation.
std::string bindingScript(const std::string& name);

struct BridgeCall {
  long long id = 0;
  std::string name;
  json::Value args;  // an array
};
// nullopt for a message that is not a well-formed call.
std::optional<BridgeCall> parseCall(const std::string& message);

// The script that resolves call `id` with `value`, or rejects it with the message text.
std::string resolveScript(long long id, const json::OutValue& value);
std::string rejectScript(long long id, const std::string& message);

}  // namespace ql::webview2
