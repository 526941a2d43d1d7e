/*
 * Checks the image edits offered to agents: crop, annotate, resize, redact and compress. Each
 * takes an image and returns a new result, and refusals arrive as thrown errors whose exact
 * wording is compared. Compression is measured against the exporter's own output at known
 * qualities, so the expected bytes follow the installed encoder instead of being fixed here.
 */
#include <gtest/gtest.h>

#include "Imaging/AgentImageEdits.h"
#include "Imaging/ImageExporter.h"
#include "tests/Core/Agents/ThrownMessage.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

namespace Edits = AgentImageEdits;

TEST(AgentImageEdits, CropAnnotateAndResize) {
  QImage base = coordinateImage(100, 80);
  // The crop rule rounds the edges to whole pixels before the crop is cut.
  QImage cropped = Edits::crop(base, Rect(10.4, 5.6, 20.2, 10));
  // The edges are rounded, not the size: left 10.4 to 10, right 30.6 to 31, top 5.6 to 6 and
  // bottom 15.6 to 16, which gives 21 by 10.
  EXPECT_EQ(cropped.size(), QSize(21, 10));
  // The test image's colours follow the position, so red 10 and green 6 prove where the cut began.
  EXPECT_EQ(cropped.pixel(0, 0), qRgb(10, 6, 128));
  EXPECT_EQ(thrownMessage([&] { Edits::crop(base, Rect(200, 5, 20, 10)); }), "That crop is outside the 100 \u00D7 80 image.");

  QImage marked = Edits::annotate(base, {AgentMark::box(Rect(10, 10, 50, 30)), AgentMark::step({80, 60})},
                                  AnnotationColor::blue, 1);
  EXPECT_EQ(marked.size(), base.size());
  // On the left edge of the box. The next check lies inside it and must still show the image,
  // since a box is only an outline.
  EXPECT_EQ(marked.pixelColor(10, 25).rgb(), qRgb(0, 122, 255));
  EXPECT_EQ(marked.pixelColor(35, 25).rgb(), base.pixel(35, 25));

  // Sizes are cut down to whole pixels, 50.9 to 50. A side of 0.9 therefore becomes 0 and is
  // refused below.
  EXPECT_EQ(Edits::resize(base, {50.9, 40.2}).size(), QSize(50, 40));
  EXPECT_EQ(thrownMessage([&] { Edits::resize(base, {0.9, 10}); }), "The image couldn't be resized.");
}

TEST(AgentImageEdits, RedactGivenAndFoundRegions) {
  QImage base = noise(120, 80);
  auto [same, none] = Edits::redact(base, {}, 2, false);
  EXPECT_EQ(none, 0);
  // An equal cache key means that the image came back sharing its data, neither copied nor
  // repainted.
  EXPECT_EQ(same.cacheKey(), base.cacheKey());
  // A region wholly beside the 120-pixel-wide image is not counted.
  EXPECT_EQ(Edits::redact(base, {Rect(300, 10, 20, 20)}, 2, false).second, 0);

  auto [forward, one] = Edits::redact(base, {Rect(10, 10, 30, 20)}, 1, false);
  // Negative sizes run left and up from the corner: from (40, 30) by (-30, -20) covers the same
  // area as the rectangle above.
  auto [backward, alsoOne] = Edits::redact(base, {Rect(40, 30, -30, -20)}, 1, false);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(alsoOne, 1);
  EXPECT_EQ(differingRows(forward, backward), 0);
  EXPECT_NE(differingRows(forward, base), 0);

  // Automatic redaction also hides faces.
  QImage photo(400, 400, QImage::Format_RGB32);
  photo.fill(Qt::white);
  drawFace(photo, {200, 200}, 160);
  auto [hidden, faces] = Edits::redact(photo, {}, 1, true);
  EXPECT_GE(faces, 1);
  EXPECT_NE(hidden.pixel(200 - 27, 200 - 9), photo.pixel(200 - 27, 200 - 9));  // an eye
}

TEST(AgentImageEdits, CompressToQualityOrByteTarget) {
  // Noise compresses badly, which leaves clear differences in size between the qualities.
  QImage base = noise(100, 100);
  for (auto format : {ImageFormat::png}) {
    EXPECT_EQ(thrownMessage([&] { Edits::compress(base, format, 1, 1000, 0.5); }),
              "Compressing writes JPEG or HEIC, not PNG.");
  }
  // With neither a target nor a quality, 0.7 is used.
  auto plain = Edits::compress(base, ImageFormat::jpeg, 1, std::nullopt, std::nullopt);
  EXPECT_EQ(plain.data, std::get<QByteArray>(ImageExporter::encode(base, ImageFormat::jpeg, 0.7, 1)));
  EXPECT_EQ(plain.width, 100);

  const auto best = std::get<QByteArray>(ImageExporter::encode(base, ImageFormat::jpeg, 0.9, 1));
  // The target equals the size at quality 0.9 to the byte, so the limit is inclusive. The quality
  // of 0.2 has no say once a target is given.
  auto roomy = Edits::compress(base, ImageFormat::jpeg, 1, static_cast<int>(best.size()), 0.2);
  EXPECT_EQ(roomy.data, best);
  EXPECT_EQ(roomy.height, 100);

  // Too small even at the lowest quality at full size: the image shrinks to
  // three quarters at a time (75, 56, 42, 32, 24, 18) until it fits.
  const auto lowest = std::get<QByteArray>(ImageExporter::encode(base, ImageFormat::jpeg, 0.1, 1));
  // 200 bytes below what the lowest quality reaches at full size, so lowering the quality alone
  // cannot be enough.
  const int target = static_cast<int>(lowest.size()) - 200;
  auto shrunk = Edits::compress(base, ImageFormat::jpeg, 1, target, std::nullopt);
  EXPECT_LE(shrunk.data.size(), target);
  const std::vector<int> sides{75, 56, 42, 32, 24, 18};
  // Which step fits first depends on the encoder, so any side in the series is accepted.
  EXPECT_NE(std::find(sides.begin(), sides.end(), shrunk.width), sides.end()) << shrunk.width;
  EXPECT_EQ(shrunk.width, shrunk.height);

  for (auto format : {ImageFormat::jpeg, ImageFormat::heic})
    EXPECT_EQ(thrownMessage([&] { Edits::compress(base, format, 1, 10, std::nullopt); }),
              "The image can't be made that small. Try a larger --size.");

  // A file that already meets the target: the best quality at full size,
  // whatever a smaller file would take.
  const std::int64_t small = lowest.size() - 200;
  auto kept = Edits::compress(base, ImageFormat::jpeg, 1, 5'000'000, 0.2, small);
  EXPECT_EQ(kept.data, best);
  EXPECT_EQ(kept.width, 100);
  // One over the target is searched for as before.
  auto searched = Edits::compress(base, ImageFormat::jpeg, 1, target, std::nullopt, target + 1);
  EXPECT_EQ(searched.data, shrunk.data);
}

}  // namespace
}  // namespace pictrove
