/*
 * Builds the page-side JavaScript of the bridge and the texts crossing it. bridgeScript installs
 * window.__qlBridge, whose call numbers each call, stores its resolve and reject, and posts {id,
 * name, args} as JSON. bindingScript makes a page name forward to that call. The host checks
 * messages with parseCall and answers with the settle call from resolveScript or rejectScript.
 */
#include "window/webview2/bridge_script.hpp"

#include "core/text.hpp"

namespace ql::webview2 {

// defineProperty with only a value makes __qlBridge read-only and non-configurable. settle ignores
// an unknown or already settled id, so a second answer does nothing.
std::string bridgeScript() {
  return R"JS((() => {
  if (window.top !== window || window.__qlBridge) return;
  const pending = new Map();
  let seq = 0;
  const bridge = {
    call(name, args) {
      const id = ++seq;
      return new Promise((resolve, reject) => {
        pending.set(id, {resolve, reject});
        window.chrome.webview.postMessage(JSON.stringify({id, name, args}));
      });
    },
    settle(id, ok, value) {
      const p = pending.get(id);
      if (!p) return;
      pending.delete(id);
      (ok ? p.resolve : p.reject)(value);
    },
  };
  Object.defineProperty(window, '__qlBridge', {value: bridge});
})();)JS";
}

// JSON text doubles as a JavaScript literal, and error_handler_t::replace substitutes invalid
// UTF-8 instead of throwing.
static std::string jsonText(const json::OutValue& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The name is quoted once and used as both the property key and the call name, so quote characters
// in it stay inside the string literal.
std::string bindingScript(const std::string& name) {
  const std::string quoted = jsonText(name);
  return strf("if (window.top === window) window[%s] = (...args) => window.__qlBridge.call(%s, args);",
              quoted, quoted);
}

std::optional<BridgeCall> parseCall(const std::string& message) {
  json::Value v = json::Value::parse(message, nullptr, false);
  if (!v.is_object()) return std::nullopt;
  auto id = v.find("id");
  auto name = v.find("name");
  auto args = v.find("args");
  if (id == v.end() || !id->is_number_integer() || name == v.end() || !name->is_string() ||
      args == v.end() || !args->is_array())
    return std::nullopt;
  return BridgeCall{id->get<long long>(), name->get<std::string>(), *args};
}

// The `window.__qlBridge &&` guard turns the script into a no-op in a document without the bridge.
std::string resolveScript(long long id, const json::OutValue& value) {
  return strf("window.__qlBridge && window.__qlBridge.settle(%lld, true, %s);", id,
              jsonText(value));
}

std::string rejectScript(long long id, const std::string& message) {
  return strf("window.__qlBridge && window.__qlBridge.settle(%lld, false, %s);", id,
              jsonText(message));
}

}  // namespace ql::webview2
