/*
 * Checks how JSON values are read into typed variables and written back out. The reading calls
 * return whether the value fitted and leave the caller's variable as it was when it did not, so
 * most cases fill that variable with a recognisable value first and look at it afterwards. Fruit,
 * with its two conversion functions, serves as an enum stored by name.
 */
#include <gtest/gtest.h>

#include "Core/Base/Json.h"

namespace pictrove {
namespace {

enum class Fruit { apple, pear };
std::string_view toString(Fruit f) { return f == Fruit::apple ? "apple" : "pear"; }
// Writes out only on a match, so an unknown name such as "banana" leaves the caller's value alone.
bool fromString(std::string_view s, Fruit& out) {
  if (s == "apple") out = Fruit::apple;
  else if (s == "pear") out = Fruit::pear;
  else return false;
  return true;
}

TEST(JsonRead, IntegersReadOnlyWholeNumbersThatFit) {
  struct Case { const char* text; bool reads; std::int64_t value; };
  // "5.0" is whole and reads as 5, while 18446744073709551615 is 2^64 - 1, past the largest
  // std::int64_t.
  const Case cases[] = {
      {"5", true, 5},         {"-7", true, -7},      {"5.0", true, 5},
      {"5.5", false, 0},      {"1e30", false, 0},    {"\"5\"", false, 0},
      {"true", false, 0},     {"null", false, 0},    {"18446744073709551615", false, 0},
  };
  for (const auto& c : cases) {
    // No case expects 42, so a write made by a refused read would show.
    std::int64_t out = 42;
    bool reads = json::read(Json::parse(c.text), out);
    EXPECT_EQ(reads, c.reads) << c.text;
    EXPECT_EQ(out, c.reads ? c.value : 42) << c.text;
  }
}

TEST(JsonRead, WrongTypesLeaveTheFallback) {
  bool flag = true;
  EXPECT_FALSE(json::read(Json(1), flag));
  EXPECT_TRUE(flag);
  double d = 0.9;
  EXPECT_TRUE(json::read(Json(2), d));
  EXPECT_EQ(d, 2.0);
  std::string s = "keep";
  EXPECT_FALSE(json::read(Json(nullptr), s));
  EXPECT_EQ(s, "keep");
  Fruit f = Fruit::pear;
  EXPECT_FALSE(json::read(Json("banana"), f));
  EXPECT_EQ(f, Fruit::pear);
  EXPECT_TRUE(json::read(Json("apple"), f));
  EXPECT_EQ(f, Fruit::apple);
}

TEST(JsonRead, OptionalsListsAndMembers) {
  std::optional<std::string> name = "fallback";
  EXPECT_FALSE(json::read(Json(nullptr), name));
  EXPECT_EQ(name, "fallback");

  std::vector<int> all{9};
  EXPECT_FALSE(json::read(Json::parse("[1, \"x\", 3]"), all));
  EXPECT_EQ(all, std::vector<int>{9});
  std::vector<int> each;
  // Where read above refuses the whole list for its one bad element, readEach drops "x" and keeps
  // 1 and 3.
  EXPECT_TRUE(json::readEach(Json::parse("[1, \"x\", 3]"), each));
  EXPECT_EQ(each, (std::vector<int>{1, 3}));

  Json object = Json::parse(R"({"a": 1, "b": null})");
  int a = 0, b = 7, c = 8;
  EXPECT_TRUE(json::field(object, "a", a));
  EXPECT_FALSE(json::field(object, "b", b));
  EXPECT_FALSE(json::field(object, "c", c));
  EXPECT_FALSE(json::field(Json::array(), "a", a));
  EXPECT_EQ(b, 7);
}

TEST(JsonWrite, KeepsDeclarationOrderAndSkipsAbsentOptionals) {
  Json object = Json::object();
  json::put(object, "zeta", 1);
  json::put(object, "alpha", Fruit::pear);
  json::put(object, "missing", std::optional<std::string>{});
  // An optional holding an empty string is present, so its key is written; only one holding
  // nothing is left out.
  json::put(object, "present", std::optional<std::string>{""});
  EXPECT_EQ(json::dump(object), R"({"zeta":1,"alpha":"pear","present":""})");
}

TEST(JsonParse, NeverThrows) {
  EXPECT_FALSE(json::parse("{not json").has_value());
  EXPECT_FALSE(json::parse("").has_value());
  EXPECT_TRUE(json::parse("[]").has_value());
}

}  // namespace
}  // namespace pictrove
