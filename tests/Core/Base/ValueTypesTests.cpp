/*
 * Checks that identifiers and dates survive the trip through text, and that malformed text gives
 * an empty optional. Identifiers are read in either case and written in upper case; dates are
 * seconds since 1970, written in UTC.
 */
#include <gtest/gtest.h>

#include "Core/Base/Date.h"
#include "Core/Base/Uuid.h"

namespace pictrove {
namespace {

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
  auto id = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                          "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "E621E1F8_C36C-495A-93FC-0C247A3E6E5F"})
    EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Uuid, RandomIsVersionFourAndDistinct) {
  Uuid a = Uuid::random(), b = Uuid::random();
  EXPECT_NE(a, b);
  // Index 14 is the first digit of the third group, after 8 digits, a dash, 4 digits and a dash.
  EXPECT_EQ(a.string()[14], '4');
  EXPECT_EQ(Uuid::parse(a.string()), a);
}

TEST(Iso8601, FormatsAndParses) {
  EXPECT_EQ(Iso8601::format(Date{0}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(Iso8601::format(Date{1797391724.25}, true), "2026-12-16T03:28:44.250Z");
  // Offsets are taken off: 04:28:44+01:00 and 02:28:44-0100 are both 03:28:44Z. A time without a
  // zone is refused, as is 30 February.
  struct Case { const char* text; std::optional<double> seconds; };
  const Case cases[] = {
      {"2026-12-16T03:28:44Z", 1797391724},
      {"2026-12-16T03:28:44.5Z", 1797391724.5},
      {"2026-12-16T04:28:44+01:00", 1797391724},
      {"2026-12-16T02:28:44-0100", 1797391724},
      {"2026-02-30T00:00:00Z", std::nullopt},
      {"2026-12-16T03:28:44", std::nullopt},
      {"2026-12-16 03:28", std::nullopt},
      {"2026-12-16T03:28:44Zjunk", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = Iso8601::parse(c.text);
    // This has to stop the test on a mismatch, as the seconds are dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
    if (parsed) {
      EXPECT_DOUBLE_EQ(parsed->secondsSince1970, *c.seconds) << c.text;
    }
  }
}

TEST(Date, ReferenceEpochIs2001) {
  EXPECT_EQ(Iso8601::format(Date::fromReferenceSeconds(0)), "2001-01-01T00:00:00Z");
}

}  // namespace
}  // namespace pictrove
