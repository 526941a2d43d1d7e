/*
 * Checks how the image search picks a quality and a size, using a made-up encoder whose byte
 * counts can be worked out by hand. The search hands the encoder one attempt at a time and gets
 * back a byte count or a failure text. The encoder keeps those calls, so a test can compare the
 * path taken with the result returned. The last test covers the rules around the search: output
 * formats, quality goals, minimum sizes and file names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CompressionEngine/Core/ImagePlanner.h"

namespace pictrove::engine {
namespace {

// Bytes grow with the pixels and the quality, as an encoder's do; every call
// is counted and kept.
struct CountingEncoder {
  double bytesPerPixel = 1;
  std::vector<ImageAttempt> calls;
  // The returned function holds a pointer to this object, so the encoder must stay in place until
  // the search is over.
  ImagePlanner::Encode<std::string> function() {
    return [this](const ImageAttempt& a) -> std::variant<std::int64_t, std::string> {
      calls.push_back(a);
      // Treats the picture as 4:3: a long edge of 1000 is 1000 x 750 = 750,000 pixels.
      double pixels = double(a.longEdge) * double(a.longEdge) * 0.75;
      return std::int64_t(pixels * bytesPerPixel * (0.2 + a.quality));
    };
  }
};

ImageSearchResult searched(std::int64_t edge, std::int64_t limit, ImageOutputFormat format, CountingEncoder& encoder) {
  auto outcome = ImagePlanner::search<std::string>(edge, limit, format, encoder.function());
  EXPECT_TRUE(std::holds_alternative<ImageSearchResult>(outcome));
  // The expectation above doesn't return, so with a failure text std::get throws and ends the
  // test.
  return std::get<ImageSearchResult>(outcome);
}

TEST(ImagePlanner, ALossyImageThatFitsAtOnceEncodesOnce) {
  CountingEncoder encoder;
  ImageSearchResult r = searched(1000, 10'000'000, ImageOutputFormat::jpeg, encoder);
  EXPECT_EQ(encoder.calls.size(), 1u);
  EXPECT_EQ(r.attempt, (ImageAttempt{0.92, 1000}));
  EXPECT_EQ(r.metLimit, true);
  EXPECT_EQ(r.encodes, 1);
}

TEST(ImagePlanner, BisectsQualityWhenTheLowestFits) {
  CountingEncoder encoder;
  // 750,000 pixels: 0.35 gives 412,500 bytes, 0.92 gives 840,000.
  ImageSearchResult r = searched(1000, 600000, ImageOutputFormat::heic, encoder);
  // Two calls try the ends of the range, 0.92 and 0.35, and five halve it. The first midpoint,
  // 0.635, gives 626,250 bytes, over the limit, so the answer lies below it.
  ASSERT_EQ(encoder.calls.size(), 7u);
  EXPECT_EQ(encoder.calls[2].quality, 0.635);
  EXPECT_EQ(r.encodes, 7);
  EXPECT_EQ(r.metLimit, true);
  EXPECT_LE(r.bytes, 600000);
  EXPECT_GE(r.attempt.quality, 0.35);
  for (const auto& call : encoder.calls) EXPECT_EQ(call.longEdge, 1000);
}

TEST(ImagePlanner, ShrinksUntilTheFloorAndGivesTheSmallest) {
  struct Case {
    std::int64_t edge, limit;
    ImageOutputFormat format;
    std::size_t maximumCalls;
  };
  // The counts are ceilings. JPEG and HEIC are allowed twice as many as PNG, since they have a
  // quality to lower as well as a size.
  const Case cases[] = {
      {300, 10, ImageOutputFormat::png, 1},   {300, 10, ImageOutputFormat::jpeg, 2},
      {4000, 0, ImageOutputFormat::png, 2},   {4000, 0, ImageOutputFormat::jpeg, 4},
      {20000, 5000, ImageOutputFormat::png, 8}, {20000, 5000, ImageOutputFormat::heic, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.edge) + " " + std::string(title(c.format)));
    CountingEncoder encoder;
    ImageSearchResult r = searched(c.edge, c.limit, c.format, encoder);
    EXPECT_EQ(r.metLimit, false);
    EXPECT_LE(encoder.calls.size(), c.maximumCalls);
    EXPECT_EQ(r.encodes, std::int64_t(encoder.calls.size()));
    // Two attempts in a row at one quality must differ in size, or the search would repeat an
    // encode.
    for (std::size_t i = 1; i < encoder.calls.size(); ++i)
      if (encoder.calls[i].quality == encoder.calls[i - 1].quality) {
        EXPECT_LT(encoder.calls[i].longEdge, encoder.calls[i - 1].longEdge);
      }
    EXPECT_EQ(r.attempt, encoder.calls.back()) << "the last attempt is the smallest";
  }
}

TEST(ImagePlanner, AnEncoderFailureEndsTheSearch) {
  int calls = 0;
  ImagePlanner::Encode<std::string> failing = [&](const ImageAttempt&) -> std::variant<std::int64_t, std::string> {
    ++calls;
    return std::string("the JPEG encoder failed.");
  };
  auto outcome = ImagePlanner::search<std::string>(1000, 10, ImageOutputFormat::jpeg, failing);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  // One call shows that a failure is handed back at once and not retried at a lower quality.
  EXPECT_EQ(calls, 1);
}

TEST(ImagePlanner, FormatsAttemptsAndMinimums) {
  ImageSourceInfo raw{4000, 3000, 100, ImageSourceFormat::raw, false};
  EXPECT_EQ(ImagePlanner::outputFormat(raw, ImageFormatChoice::original), ImageOutputFormat::heic);
  ImageSourceInfo other{4000, 3000, 100, ImageSourceFormat::other, true};
  EXPECT_EQ(ImagePlanner::outputFormat(other, ImageFormatChoice::original), ImageOutputFormat::png);
  other.hasAlpha = false;
  EXPECT_EQ(ImagePlanner::outputFormat(other, ImageFormatChoice::original), ImageOutputFormat::jpeg);
  EXPECT_EQ(ImagePlanner::outputFormat(other, ImageFormatChoice::heic), ImageOutputFormat::heic);

  ImageSourceInfo small{500, 400, 100, ImageSourceFormat::png, false};
  // PNG has no quality to lower, so the smaller goal cuts the long edge from 500 to 320; JPEG
  // keeps the 500 and drops to 0.72.
  EXPECT_EQ(ImagePlanner::qualityAttempt(small, QualityMode::smaller, ImageOutputFormat::png), (ImageAttempt{1.0, 320}));
  EXPECT_EQ(ImagePlanner::qualityAttempt(small, QualityMode::balanced, ImageOutputFormat::jpeg),
            (ImageAttempt{0.72, 500}));
  ImageSourceInfo big{4000, 3000, 100, ImageSourceFormat::png, false};
  EXPECT_EQ(ImagePlanner::minimumBytes(big, ImageOutputFormat::png), 257920);
  EXPECT_EQ(ImagePlanner::minimumBytes(big, ImageOutputFormat::jpeg), 50000);

  EXPECT_EQ(OutputNaming::fileName("Beach.HEIC", ImageOutputFormat::jpeg), "Beach compressed.jpg");
  EXPECT_EQ(OutputNaming::fileName("   .png", ImageOutputFormat::png), "Photo compressed.png");
}

}  // namespace
}  // namespace pictrove::engine
