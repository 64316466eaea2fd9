/*
 * Exercises the field-table JSON mapping: each struct lists its members through jsonFields, and
 * decode, read and encode walk that tuple. The read tests cover name matching, null handling,
 * all-or-nothing failure and reading one value from a stream. The write test covers field order,
 * key sorting and invalid UTF-8.
 */
#include "core/json.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace ql {
namespace {

struct Inner {
  std::string Name;
  static constexpr auto jsonFields() { return std::tuple{json::field("name", &Inner::Name)}; }
};

struct Sample {
  std::string Text = "default";
  std::int64_t Count = 7;
  bool Flag = false;
  std::vector<Inner> Items;
  std::optional<std::vector<std::string>> Maybe;
  std::map<std::string, std::int64_t> Table;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("text", &Sample::Text), json::field("count", &Sample::Count),
                      json::field("flag", &Sample::Flag), json::field("items", &Sample::Items),
                      json::field("maybe", &Sample::Maybe), json::field("table", &Sample::Table)};
  }
};

// "TEXT" matches text ignoring case, and unknown keys are skipped. When several spellings appear,
// the exact one wins whatever its position; here "text" sits between the other two.
TEST(JsonRead, MemberNamesIgnoreCaseButPreferExactMatch) {
  Sample s;
  ASSERT_TRUE(json::decode(R"({"TEXT":"upper","Count":3,"unknown":{"x":1}})", s));
  EXPECT_EQ(s.Text, "upper");
  EXPECT_EQ(s.Count, 3);
  ASSERT_TRUE(json::decode(R"({"TEXT":"upper","text":"exact","Text":"mixed"})", s));
  EXPECT_EQ(s.Text, "exact");
}

// Null leaves scalars at their prior values but empties lists and maps and resets the optional.
TEST(JsonRead, AbsentAndNullKeepScalarsAndEmptyLists) {
  Sample s;
  s.Items = {{"a"}};
  s.Maybe = std::vector<std::string>{"x"};
  s.Table = {{"k", 1}};
  ASSERT_TRUE(json::decode(R"({"text":null,"items":null,"maybe":null,"table":null})", s));
  EXPECT_EQ(s.Text, "default");
  EXPECT_EQ(s.Count, 7);
  EXPECT_TRUE(s.Items.empty());
  EXPECT_FALSE(s.Maybe.has_value());
  EXPECT_TRUE(s.Table.empty());
}

// Each text has one flaw: a fraction, a quoted number, an exponent, 2^63 (one past the int64
// maximum), a non-object top level, trailing text or a cut string. The struct keeps its defaults
// afterwards.
TEST(JsonRead, WrongTypeFailsTheWholeReadAndChangesNothing) {
  const char* cases[] = {
      R"({"text":"ok","count":12.5})",  R"({"count":"12"})",      R"({"count":1e3})",
      R"({"flag":1})",                  R"({"items":{}})",        R"({"items":[{"name":5}]})",
      R"({"table":[]})",                R"({"count":9223372036854775808})", R"([1,2])",
      R"({"text":"a"} trailing)",       R"({"text":"cut)",
  };
  for (const char* text : cases) {
    Sample s;
    EXPECT_FALSE(json::decode(text, s)) << text;
    EXPECT_EQ(s.Text, "default") << text;
    EXPECT_EQ(s.Count, 7) << text;
  }
}

TEST(JsonRead, ParseFirstReadsOnlyTheFirstValue) {
  std::istringstream in(R"({"text":"first"} {"text":"second"} garbage)");
  auto v = json::parseFirst(in);
  ASSERT_TRUE(v);
  Sample s;
  ASSERT_TRUE(json::read(*v, s, "value"));
  EXPECT_EQ(s.Text, "first");
  std::istringstream empty("");
  // An empty stream yields no value.
  EXPECT_FALSE(json::parseFirst(empty));
}

// Output follows jsonFields order. Map keys sort bytewise, so "B" (0x42) comes before "a". The
// byte 0xFF becomes U+FFFD, written EF BF BD. An absent optional writes null and an empty list
// writes [].
TEST(JsonWrite, RecordOrderSortedMapsNullForAbsentListAndReplacedUtf8) {
  Sample s;
  s.Text = std::string("bad\xff") + "byte";
  s.Table = {{"b", 2}, {"a", 1}, {"B", 3}};
  EXPECT_EQ(json::encode(s),
            "{\"text\":\"bad\xEF\xBF\xBD" "byte\",\"count\":7,\"flag\":false,\"items\":[],"
            "\"maybe\":null,\"table\":{\"B\":3,\"a\":1,\"b\":2}}");
}

}  // namespace
}  // namespace ql
