/*
 * Builds the page-side script, decodes the messages that script sends, runs bound operations and
 * produces the script that settles each call's promise. A host builds a Bridge from newToken,
 * passes its token and names() to pageScript and injects the result. It then hands each incoming
 * message to handle and evaluates whatever script comes back in the page. The token rejects
 * foreign messages; the per-document id carried in every message keeps a settle from reaching a
 * reloaded page.
 */
#include "window/bridge.hpp"

#include <exception>
#include <random>

#include "core/text.hpp"
#include "window/page.hpp"

namespace ql::bridge {

namespace {

// JSON text doubles as a script literal, so strings arrive quoted and escaped.
std::string jsLiteral(const json::OutValue& value) { return json::dump(value); }

// The page's side. Its {{NAME}} placeholders are filled with JSON literals; everything the page's own
// scripts could replace later (JSON.stringify, the send function) is taken once, up front.
constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (window.top !== window || location.href !== {{PAGE_URL}}) return;
  const token = {{TOKEN}};
  const names = {{NAMES}};
  const send = ({{SEND}});
  const stringify = JSON.stringify;
  const random = crypto.getRandomValues.bind(crypto);
  const doc = Array.from(random(new Uint32Array(4)), (n) => n.toString(16)).join('-');
  const pending = new Map();
  let seq = 0;
  Object.defineProperty(window, {{SETTLE}}, {
    value: function (forDoc, id, ok, value) {
      const entry = forDoc === doc ? pending.get(id) : undefined;
      if (!entry) return;
      pending.delete(id);
      if (ok) entry.resolve(value); else entry.reject(value);
    }
  });
  for (const name of names) {
    window[name] = function (...args) {
      return new Promise(function (resolve, reject) {
        const id = ++seq;
        let text;
        try {
          text = '{"token":"' + token + '","doc":"' + doc + '","seq":' + id + ',"name":' +
              stringify(name) + ',"args":' + stringify(args) + '}';
        } catch (e) {
          reject(String(e));
          return;
        }
        pending.set(id, {resolve: resolve, reject: reject});
        send(text);
      });
    };
  }
})();
)JS";

}  // namespace

// Four 32-bit draws, each printed as eight zero-padded hex digits; for example, 0x1a gives
// 0000001a.
std::string newToken() {
  std::random_device device;
  std::string out;
  for (int i = 0; i < 4; ++i) out += strf("%08x", static_cast<unsigned>(device()));
  return out;
}

// SEND is inserted as raw script text because it is an expression; every other value goes in as a
// JSON literal.
std::string pageScript(const ScriptSettings& settings) {
  json::OutValue names = json::OutValue::array();
  for (const auto& n : settings.names) names.push_back(n);
  const std::map<std::string, std::string, std::less<>> values = {
      {"PAGE_URL", jsLiteral(settings.pageUrl)},
      {"TOKEN", jsLiteral(settings.token)},
      {"NAMES", jsLiteral(names)},
      {"SEND", settings.sendExpression},
      {"SETTLE", jsLiteral(std::string(kSettleFunction))},
  };
  return fillPlaceholders(kScript, values);
}

Result<Call> decodeMessage(std::string_view text, std::string_view token) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  const json::Value& v = *parsed;
  if (!v.is_object()) return fail("bridge: message is not an object");
  // Returns a pointer into the parsed value, or null when the key is absent or not a string.
  auto text_of = [&](const char* key) -> const std::string* {
    auto it = v.find(key);
    return (it != v.end() && it->is_string()) ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* gotToken = text_of("token");
  // The token is checked before any other field, so a message without it fails the same way
  // whatever else it holds.
  if (!gotToken || *gotToken != token) return fail("bridge: message without the token");
  const std::string* name = text_of("name");
  auto seq = v.find("seq");
  auto args = v.find("args");
  if (!name || seq == v.end() || !seq->is_number_integer() || args == v.end() ||
      !args->is_array() || !text_of("doc"))
    return fail("bridge: malformed message");
  return Call{*text_of("doc"), seq->get<std::int64_t>(), *name, *args};
}

// Example: doc "ab", seq 3 and a result of 5 give window.__quillmoorSettle &&
// window.__quillmoorSettle("ab", 3, true, 5). The guard makes it a no-op in a document where the
// function was never installed.
std::string settleScript(const std::string& doc, std::int64_t seq,
                         const Result<json::OutValue>& result) {
  const std::string fn(kSettleFunction);
  const std::string value =
      result ? jsLiteral(*result) : jsLiteral(json::OutValue(result.error().message()));
  return strf("window.%s && window.%s(%s, %lld, %s, %s)", fn, fn, jsLiteral(doc), seq,
              std::string(result ? "true" : "false"), value);
}

Status Bridge::bind(const std::string& name, BoundOperation operation) {
  if (name.empty()) return fail("bind: empty page name");
  if (!operation) return fail("bind " + name + ": not an operation");
  operations_[name] = std::move(operation);
  return ok;
}

// The names come out in the map's sorted order, not in the order they were bound.
std::vector<std::string> Bridge::names() const {
  std::vector<std::string> out;
  for (const auto& [name, op] : operations_) out.push_back(name);
  return out;
}

std::optional<std::string> Bridge::handle(std::string_view message) const {
  auto call = decodeMessage(message, token_);
  if (!call) return std::nullopt;
  // Starts as an error, so a name with no bound operation rejects its promise rather than being
  // dropped.
  Result<json::OutValue> result = fail("unknown operation: " + call->name);
  if (auto it = operations_.find(call->name); it != operations_.end()) {
    // The browser's event loop is no place for an exception; a throwing operation rejects.
    try {
      result = it->second(call->args);
    } catch (const std::exception& e) {
      // An exception derived from std::exception becomes a rejection carrying the operation's name
      // and its what() text.
      result = fail(call->name + ": " + e.what());
    }
  }
  return settleScript(call->doc, call->seq, result);
}

}  // namespace ql::bridge
