/*
 * Checks that places, dates and time zones written as text in media files turn into values, and
 * that unusable text gives an empty result. The tests share no state; each passes literal text and
 * compares the outcome with a hand-worked one.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/MetadataParsing.h"

namespace pictrove::engine {
namespace {

TEST(MetadataParsing, Iso6709Locations) {
  auto full = MetadataParsing::iso6709("+37.3349-122.0090+012.000/");
  ASSERT_TRUE(full);
  EXPECT_DOUBLE_EQ(full->latitude, 37.3349);
  EXPECT_DOUBLE_EQ(full->longitude, -122.009);
  EXPECT_EQ(full->altitude, 12);
  EXPECT_FALSE(MetadataParsing::iso6709("+48.8584+002.2945/")->altitude);
  auto unsigned_ = MetadataParsing::iso6709("37.3349-122.0090");
  ASSERT_TRUE(unsigned_);
  EXPECT_DOUBLE_EQ(unsigned_->latitude, 37.3349);
  // In order: the point 0,0, a latitude above 90, a single coordinate, a trailing reference system
  // name, and nothing at all.
  for (const char* bad : {"+00.0000+000.0000/", "+91.0000+010.0000/", "+12.5/", "+27.5916+086.5640+8850CRSWGS_84/", ""})
    EXPECT_FALSE(MetadataParsing::iso6709(bad)) << bad;
}

TEST(MetadataParsing, GpsReferences) {
  auto south = MetadataParsing::gps(33.5, "s", 117.2, "W", std::nullopt, std::nullopt);
  ASSERT_TRUE(south);
  EXPECT_EQ(south->latitude, -33.5);
  EXPECT_EQ(south->longitude, -117.2);
  EXPECT_EQ(MetadataParsing::gps(33.5, std::nullopt, 117.2, std::nullopt, std::nullopt, std::nullopt)->latitude, 33.5);
  // The reference letter decides the sign, so -33.5 marked N is 33.5.
  EXPECT_EQ(MetadataParsing::gps(-33.5, "N", 117.2, "E", std::nullopt, std::nullopt)->latitude, 33.5);
  // A reference of 1 means below sea level; 0 or none leaves the altitude positive.
  EXPECT_EQ(MetadataParsing::gps(1, "N", 1, "E", 12.0, 1)->altitude, -12);
  EXPECT_EQ(MetadataParsing::gps(1, "N", 1, "E", 12.0, 0)->altitude, 12);
  EXPECT_EQ(MetadataParsing::gps(1, "N", 1, "E", 12.0, std::nullopt)->altitude, 12);
  EXPECT_FALSE(MetadataParsing::gps(std::nullopt, "N", 1, "E", std::nullopt, std::nullopt));
}

TEST(MetadataParsing, DatesAndOffsets) {
  Date twelveUtc = *Iso8601::parse("2024-05-03T12:22:11Z");
  EXPECT_EQ(MetadataParsing::exifDate("2024:05:03 14:22:11", "+02:00", TimeZone()), twelveUtc);
  // An offset that can't be read falls back to the zone passed in.
  EXPECT_EQ(MetadataParsing::exifDate("2024:05:03 14:22:11", "nonsense", TimeZone()),
            *Iso8601::parse("2024-05-03T14:22:11Z"));
  EXPECT_EQ(MetadataParsing::exifDate("2024:05:03 14:22:11", std::nullopt, *TimeZone::named("Europe/Berlin")),
            twelveUtc);
  EXPECT_FALSE(MetadataParsing::exifDate("yesterday", std::nullopt, TimeZone()));

  // -(5 x 3600 + 30 x 60) = -19800.
  EXPECT_EQ(MetadataParsing::timeZone("-05:30")->secondsFromGMT(Date{0}), -19800);
  EXPECT_EQ(MetadataParsing::timeZone("+5")->secondsFromGMT(Date{0}), 18000);
  EXPECT_FALSE(MetadataParsing::timeZone("05:00"));
  EXPECT_FALSE(MetadataParsing::timeZone("+25:00"));
  EXPECT_FALSE(MetadataParsing::timeZone("+0530"));
  // Too many digits for an integer must give no zone, not an overflow.
  EXPECT_FALSE(MetadataParsing::timeZone("+99999999999999999999:00"));

  Date z = *MetadataParsing::isoDate("2024-05-03T14:22:11Z");
  Date plus = *MetadataParsing::isoDate("2024-05-03T14:22:11+0200");
  // 14:22:11 at +0200 is 12:22:11 UTC, two hours before z.
  EXPECT_EQ(z.secondsSince(plus), 7200);
  EXPECT_EQ(*MetadataParsing::isoDate("  2024-05-03T14:22:11+02:00\t"), plus);
  EXPECT_NEAR(MetadataParsing::isoDate("2024-05-03T14:22:11.250+0200")->secondsSince(plus), 0.25, 1e-6);
  EXPECT_FALSE(MetadataParsing::isoDate("May 3rd"));
}

}  // namespace
}  // namespace pictrove::engine
