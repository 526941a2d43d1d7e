/*
 * Pins down how a source recording's size and frame rate turn into those of an exported GIF or
 * video, plus the file names and summary lines built from the same presets. The tests run tables
 * of rows through free functions overloaded on the preset type, so the GIF and video rules can
 * differ under one function name. Nothing is shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Recording/GIFPreset.h"
#include "Core/Recording/VideoPreset.h"

namespace pictrove {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so it can serve as an input here but not as an expected
// value under EXPECT_EQ.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(GIFPreset, OutputSizeIsNeverLargerThanTheSourceNorEmpty) {
  struct Case {
    GIFPreset preset;
    Size source;
    OutputSize expected;
  };
  // The preset caps the longer side at 480, 720 or 1080 pixels and the other side follows in
  // proportion: 1080x1920 at small is scaled by 480/1920 = 0.25 to 270x480. Smaller sources are
  // not enlarged, and a side that is zero, negative, NaN or scaled to nothing becomes 1.
  const Case cases[] = {
      {GIFPreset::medium, {0, 0}, {1, 1}},
      {GIFPreset::medium, {400, 300}, {400, 300}},
      {GIFPreset::small, {1080, 1920}, {270, 480}},
      {GIFPreset::medium, {1920, 1080}, {720, 405}},
      {GIFPreset::large, {1920, 1080}, {1080, 608}},  // 607.5 rounds away from zero
      {GIFPreset::small, {4000, 1}, {480, 1}},
      {GIFPreset::small, {-50, nan}, {1, 1}},
      {GIFPreset::small, {inf, 100}, {480, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outputSize(c.preset, c.source), c.expected)
        << toString(c.preset) << " " << c.source.width << "x" << c.source.height;
  }
}

TEST(GIFPreset, FrameRateTakesTheSlowerUsableRate) {
  struct Case {
    GIFPreset preset;
    std::optional<double> source;
    double expected;
  };
  // A source rate of 1 is still used as it is, but 0.5 counts as unusable and gives the preset's
  // full 15, not 0.5.
  const Case cases[] = {
      {GIFPreset::medium, std::nullopt, 15}, {GIFPreset::medium, 8, 8},   {GIFPreset::medium, 60, 15},
      {GIFPreset::medium, 0.5, 15},          {GIFPreset::large, inf, 20}, {GIFPreset::small, nan, 10},
      {GIFPreset::small, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(frameRate(c.preset, c.source), c.expected) << toString(c.preset);
}

TEST(VideoPreset, OutputSizeIsEvenAndNeverLargerThanTheSource) {
  struct Case {
    VideoPreset preset;
    Size source;
    OutputSize expected;
  };
  // The 720 limit applies to the shorter side, so portrait 1080x1920 becomes 720x1280 instead of
  // being squeezed into a landscape box. Evenness wins over the source size for a side below 2:
  // 1000x1 comes out 1000x2.
  const Case cases[] = {
      {VideoPreset::original, {1921, 1081}, {1920, 1080}},
      {VideoPreset::hd1080at30, {1920, 1080}, {1920, 1080}},
      {VideoPreset::hd720at30, {1080, 1920}, {720, 1280}},
      {VideoPreset::hd720at30, {1920, 1080}, {1280, 720}},
      {VideoPreset::original, {3, 3}, {2, 2}},
      {VideoPreset::hd1080at30, {1000, 1}, {1000, 2}},
      {VideoPreset::hd720at30, {2561, 1441}, {1278, 720}},  // 1279.4 floors, then loses the odd pixel
      {VideoPreset::original, {0, -10}, {2, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outputSize(c.preset, c.source), c.expected)
        << toString(c.preset) << " " << c.source.width << "x" << c.source.height;
  }
  // Absurd sizes stay defined: even, positive and within range.
  OutputSize huge = outputSize(VideoPreset::original, {1e300, inf});
  // Turning an out-of-range double into an integer is undefined in C++, so a side such as 1e300
  // has to be bounded before it is converted.
  EXPECT_EQ(huge.width % 2, 0);
  EXPECT_GT(huge.height, 0);
}

TEST(VideoPreset, FrameRateIsCappedAndUnusableSourcesCountAsThirty) {
  struct Case {
    VideoPreset preset;
    double source;
    double expected;
  };
  // The original preset has a ceiling too: 300 becomes 240. Fractional rates such as 59.94 pass
  // through unrounded.
  const Case cases[] = {
      {VideoPreset::hd1080at60, 120, 60}, {VideoPreset::hd1080at60, 24, 24}, {VideoPreset::hd720at30, 0, 30},
      {VideoPreset::original, nan, 30},   {VideoPreset::original, 0.9, 30},  {VideoPreset::original, 300, 240},
      {VideoPreset::original, 59.94, 59.94},
  };
  for (const auto& c : cases) EXPECT_EQ(frameRate(c.preset, c.source), c.expected) << toString(c.preset);
}

TEST(ExportPresets, NamesAndSummaries) {
  EXPECT_EQ(fileBaseName(GIFPreset::medium, "Recording"), "Recording medium");
  EXPECT_EQ(fileBaseName(VideoPreset::original, "Recording"), "Recording full size");
  EXPECT_EQ(fileBaseName(VideoPreset::hd1080at60, "Demo 2"), "Demo 2 1080p60");
  EXPECT_EQ(summary(GIFPreset::medium, {1920, 1080}, 60), "720 \u00D7 405, 15 fps");
  EXPECT_EQ(summary(VideoPreset::hd720at30, {1920, 1080}, 60), "1280 \u00D7 720, 30 fps");
  // The summary shows whole frames per second, so 29.97 reads as 30 although the export rate
  // itself keeps its fraction.
  EXPECT_EQ(summary(VideoPreset::original, {1920, 1080}, 29.97), "1920 \u00D7 1080, 30 fps");
}

}  // namespace
}  // namespace pictrove
