/*
 * Tests boundMethod, which wraps a member function of an object as a BoundOperation taking a JSON
 * argument array. The wrapper checks the argument count, decodes each argument, calls the method
 * and encodes its return. Void and a successful Status become null, a failed Status becomes an
 * error with its message, and a record becomes a JSON object. Target logs every call, so the tests
 * can check that rejected calls never ran the method.
 */
#include "window/operation.hpp"

#include <gtest/gtest.h>

#include "options/options.hpp"

namespace ql {
namespace {

struct Target {
  std::vector<std::string> calls;
  void nothing() { calls.push_back("nothing"); }
  Status setLanguage(const std::string& id) {
    calls.push_back("setLanguage " + id);
    if (id == "busy") return fail("espera a que termine la actualización");
    return ok;
  }
  Status saveOptions(const GameOptions& o) {
    calls.push_back(strf("saveOptions %lld %d", o.Width, o.Fullscreen ? 1 : 0));
    return ok;
  }
  Resolution size() { return {1280, 720}; }
};

Result<json::OutValue> call(const BoundOperation& op, const char* args) {
  return op(json::Value::parse(args));
}

TEST(BoundMethod, EncodesEachKindOfResult) {
  Target t;
  auto nothing = call(boundMethod(t, &Target::nothing), "[]");
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->is_null());

  // A successful Status carries no value and so encodes as null.
  auto okStatus = call(boundMethod(t, &Target::setLanguage), R"(["en"])");
  ASSERT_TRUE(okStatus);
  EXPECT_TRUE(okStatus->is_null());

  auto refused = call(boundMethod(t, &Target::setLanguage), R"(["busy"])");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "espera a que termine la actualización");

  auto record = call(boundMethod(t, &Target::size), "[]");
  ASSERT_TRUE(record);
  // Resolution encodes as an object with the lowercase keys width and height.
  EXPECT_EQ(record->dump(), R"({"width":1280,"height":720})");
  EXPECT_EQ(t.calls, (std::vector<std::string>{"nothing", "setLanguage en", "setLanguage busy"}));
}

TEST(BoundMethod, DecodesRecordArgumentsWithTheJsonRules) {
  Target t;
  // Record keys match fields regardless of case, so WIDTH sets Width and fullscreen sets
  // Fullscreen, and unknown keys are ignored.
  auto r = call(boundMethod(t, &Target::saveOptions),
                R"([{"WIDTH":1024,"fullscreen":true,"unknown":1}])");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(t.calls, std::vector<std::string>{"saveOptions 1024 1"});
}

TEST(BoundMethod, RejectsWrongCallsWithoutRunningTheMethod) {
  Target t;
  // An object in place of the array counts as no arguments.
  const std::pair<const char*, const char*> setLanguageCalls[] = {
      {"[]", "expected 1 argument(s), got 0"},
      {R"(["en","es"])", "expected 1 argument(s), got 2"},
      {"[5]", "json: argument 1: expected string, got number"},
      {"[null]", "json: argument 1: unexpected null"},
      {R"({"0":"en"})", "expected 1 argument(s), got 0"},
  };
  for (const auto& [args, want] : setLanguageCalls) {
    auto r = call(boundMethod(t, &Target::setLanguage), args);
    ASSERT_FALSE(r) << args;
    EXPECT_EQ(r.error().message(), want) << args;
  }
  // Extra arguments, a mistyped field and a non-object record are rejected as well, all before the
  // method runs.
  EXPECT_FALSE(call(boundMethod(t, &Target::nothing), "[1]"));
  EXPECT_FALSE(call(boundMethod(t, &Target::saveOptions), R"([{"width":"wide"}])"));
  EXPECT_FALSE(call(boundMethod(t, &Target::saveOptions), R"(["x"])"));
  EXPECT_TRUE(t.calls.empty());
}

}  // namespace
}  // namespace ql
