/*
 * Pins down the arithmetic behind a size slider and its texts. SizeScale snaps byte counts to
 * round steps and maps positions from 0 to 1 onto sizes and back; SizeText turns sizes, durations
 * and dimensions into words.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "Unused/SizeScale.h"
#include "Unused/SizeText.h"

namespace pictrove::engine {
namespace {

TEST(SizeScale, SnapsToReadableSteps) {
  // Always up, in steps that grow with the size: 50001 goes to 60000, 1000001 to 1100000.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {50000, 50000}, {50001, 60000}, {1000000, 1000000}, {999999, 1000000}, {1000001, 1100000},
      {123456789, 125000000}, {1234567890, 1250000000},
  };
  for (auto [in, out] : cases) EXPECT_EQ(SizeScale::snapUp(in), out) << in;
}

TEST(SizeScale, SpansFromTheMinimumToTheSource) {
  SizeScale scale(48000000, 1234567);
  EXPECT_EQ(scale.lower, 1300000);
  EXPECT_EQ(scale.upper, 48000000);
  // Equal moves multiply the size by equal factors. The middle is the root of 1300000 × 48000000,
  // about 7899000, cut down to 7800000.
  const std::pair<double, std::int64_t> positions[] = {
      {0, 1300000}, {0.25, 3200000}, {0.5, 7800000}, {0.75, 19000000}, {1, 48000000}};
  for (auto [t, bytes] : positions) EXPECT_EQ(scale.bytes(t), bytes) << t;
  // Sizes outside the range are held to its ends.
  EXPECT_EQ(scale.fraction(0), 0);
  EXPECT_EQ(scale.fraction(90000000), 1);
  EXPECT_NEAR(scale.fraction(scale.bytes(0.5)), 0.5, 0.01);
  EXPECT_TRUE(scale.contains(1300000));
  EXPECT_FALSE(scale.contains(48000001));

  struct Case {
    std::int64_t source, minimum, lower, upper;
  };
  // The lower end is at least 50000 and the upper at least a million above it: 1050000 snaps to
  // 1100000.
  const Case cases[] = {{300000, 10000, 50000, 1100000}, {5000000, 4950000, 5000000, 6000000}, {0, 0, 50000, 1100000}};
  for (const auto& c : cases) {
    SizeScale s(c.source, c.minimum);
    EXPECT_EQ(s.lower, c.lower) << c.source;
    EXPECT_EQ(s.upper, c.upper) << c.source;
  }
}

TEST(SizeText, SavingsDurationsAndSizes) {
  // Rounded to the nearest, halves up: 0.5 gives 1, 0.25 gives 0. An original of 0 gives 0 instead
  // of a division by zero.
  const std::tuple<std::int64_t, std::int64_t, std::int64_t> percents[] = {
      {1000, 250, 75}, {3, 2, 33}, {200, 199, 1}, {400, 399, 0}, {100, 100, 0}, {0, 0, 0}};
  for (auto [o, r, p] : percents) EXPECT_EQ(SizeText::percentSaved(o, r), p) << o << " " << r;
  EXPECT_EQ(SizeText::savings(1000, 250), "Saves 750 bytes (75%)");
  for (auto [o, r] : {std::pair{100, 100}, std::pair{100, 120}, std::pair{0, 10}})
    EXPECT_EQ(SizeText::savings(o, r), "No smaller than the original");

  // Seconds are rounded before they are split, so 59.5 becomes 1:00 and not 0:60. Hours don't turn
  // into days.
  const std::pair<double, const char*> durations[] = {{0.4, "0:00"},      {0.5, "0:01"},    {59.5, "1:00"},
                                                      {3599.4, "59:59"},  {3599.5, "1:00:00"}, {3725, "1:02:05"},
                                                      {90061, "25:01:01"}};
  for (auto [s, text] : durations) EXPECT_EQ(SizeText::duration(s), text) << s;
  EXPECT_EQ(SizeText::resolution(1920, 1080), "1080p");
  // The shorter side names the resolution, whichever way the video is turned.
  EXPECT_EQ(SizeText::resolution(1080, 1920), "1080p");
  EXPECT_EQ(SizeText::dimensions(1920, 1080), "1920 \u00d7 1080");
  EXPECT_EQ(SizeText::bytes(0), "0 bytes");
}

}  // namespace
}  // namespace pictrove::engine
