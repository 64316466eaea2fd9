/*
 * Tests the bridge between page and host: decoding a posted call message, building the script that
 * settles the page's promise, dispatching calls to bound operations, generating the page script
 * and minting tokens. A call flows through three steps. decodeMessage checks the token and the
 * message's shape, and Bridge::handle runs the operation bound to its name. settleScript then
 * turns the result or failure into JavaScript that resolves or rejects the promise identified by
 * doc and seq.
 */
#include "window/bridge.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/text.hpp"

namespace ql::bridge {
namespace {

// Inserts the parts without escaping, so a token containing a quote produces text that is not
// JSON; doc and seq are always d1 and 7.
std::string message(std::string_view token, std::string_view name, std::string_view args) {
  return strf(R"({"token":"%s","doc":"d1","seq":7,"name":"%s","args":%s})", std::string(token),
              std::string(name), std::string(args));
}

TEST(DecodeMessage, AcceptsOnlyWellFormedCallsWithTheToken) {
  auto good = decodeMessage(message("t0k", "getState", "[1,\"x\"]"), "t0k");
  ASSERT_TRUE(good) << good.error().message();
  EXPECT_EQ(good->doc, "d1");
  EXPECT_EQ(good->seq, 7);
  EXPECT_EQ(good->name, "getState");
  EXPECT_EQ(good->args.dump(), "[1,\"x\"]");

  // Each entry breaks one rule: wrong token, invalid JSON, missing token, seq as a string, args as
  // an object, missing doc, missing name, a non-object, and empty text.
  const std::string bad[] = {
      message("other", "play", "[]"),
      message("t0k\"", "play", "[]"),  // not JSON
      R"({"doc":"d","seq":1,"name":"play","args":[]})",
      R"({"token":"t0k","doc":"d","seq":"1","name":"play","args":[]})",
      R"({"token":"t0k","doc":"d","seq":1,"name":"play","args":{}})",
      R"({"token":"t0k","seq":1,"name":"play","args":[]})",
      R"({"token":"t0k","doc":"d","seq":1,"args":[]})",
      R"(["t0k"])",
      "",
  };
  for (const auto& text : bad) EXPECT_FALSE(decodeMessage(text, "t0k")) << text;
}

TEST(SettleScript, ResolvesWithJsonAndRejectsWithTheMessageText) {
  // The leading check makes the script do nothing when the page has no settle function; the
  // boolean picks resolve or reject.
  EXPECT_EQ(settleScript("d1", 3, json::OutValue(nullptr)),
            "window.__quillmoorSettle && window.__quillmoorSettle(\"d1\", 3, true, null)");
  json::OutValue record = json::OutValue::object();
  record["title"] = "Quillmoor";
  record["news"] = nullptr;
  EXPECT_EQ(settleScript("d1", 4, record),
            "window.__quillmoorSettle && window.__quillmoorSettle(\"d1\", 4, true, "
            "{\"title\":\"Quillmoor\",\"news\":null})");
  // A failure settles with its message as a JSON string: inner quotes are escaped and non-ASCII
  // letters are kept as they are.
  EXPECT_EQ(settleScript("d1", 5, fail("espera a que termine la actualización \"ya\"")),
            "window.__quillmoorSettle && window.__quillmoorSettle(\"d1\", 5, false, "
            "\"espera a que termine la actualización \\\"ya\\\"\")");
}

TEST(Bridge, RunsTheBoundOperationAndSettlesItsPromise) {
  Bridge b("tok");
  std::vector<std::string> seen;
  ASSERT_TRUE(b.bind("echo", [&](const json::Value& args) -> Result<json::OutValue> {
    seen.push_back(args.dump());
    return json::OutValue(args[0].get<std::string>());
  }));
  ASSERT_TRUE(b.bind("boom", [](const json::Value&) -> Result<json::OutValue> {
    throw std::runtime_error("bad");
  }));

  auto settled = b.handle(message("tok", "echo", R"(["hola"])"));
  ASSERT_TRUE(settled);
  // The settle script reuses the doc and seq of the incoming message.
  EXPECT_EQ(*settled, settleScript("d1", 7, json::OutValue("hola")));
  EXPECT_EQ(seen, std::vector<std::string>{R"(["hola"])"});

  // Unknown names and thrown exceptions still settle, as rejections; a thrown message is prefixed
  // with the operation name.
  EXPECT_EQ(*b.handle(message("tok", "nothere", "[]")),
            settleScript("d1", 7, fail("unknown operation: nothere")));
  EXPECT_EQ(*b.handle(message("tok", "boom", "[]")), settleScript("d1", 7, fail("boom: bad")));

  // A message without our token never reaches an operation and settles nothing.
  EXPECT_FALSE(b.handle(message("forged", "echo", R"(["x"])")));
  EXPECT_EQ(seen.size(), 1u);
}

TEST(Bridge, BindRefusesWhatIsNotAnOperation) {
  Bridge b("tok");
  // An empty operation and an empty name are both refused, and neither gets registered.
  EXPECT_FALSE(b.bind("play", BoundOperation{}));
  EXPECT_FALSE(b.bind("", [](const json::Value&) { return Result<json::OutValue>(nullptr); }));
  EXPECT_TRUE(b.names().empty());
}

TEST(PageScript, CarriesTheSettingsAsLiterals) {
  // The settings are, in order, the token, the page URL the script insists on, the expression used
  // to send messages, and the operation names.
  std::string script =
      pageScript({"abc123", "http://page.invalid/", "(m) => post(m)", {"getState", "play"}});
  EXPECT_NE(script.find(R"(const token = "abc123";)"), std::string::npos);
  EXPECT_NE(script.find(R"(location.href !== "http://page.invalid/")"), std::string::npos);
  EXPECT_NE(script.find(R"(const names = ["getState","play"];)"), std::string::npos);
  EXPECT_NE(script.find("const send = ((m) => post(m));"), std::string::npos);
  EXPECT_NE(script.find(R"(defineProperty(window, "__quillmoorSettle")"), std::string::npos);
  // No template placeholder may survive substitution.
  EXPECT_EQ(script.find("{{"), std::string::npos);
}

TEST(NewToken, IsLongAndFreshEveryTime) {
  std::string a = newToken(), b = newToken();
  // Each token is thirty-two characters, and two consecutive tokens differ.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace ql::bridge
