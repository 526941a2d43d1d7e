/*
 * Checks cropping, padding and thumbnailing, mostly on images whose red and green values give each
 * pixel's own x and y, so a sampled colour tells which source pixel it came from. Where an
 * operation has nothing to change, or only narrows the view, the tests compare cache keys or pixel
 * addresses to show that no copy was made.
 */
#include <gtest/gtest.h>

#include <QColorSpace>

#include "Imaging/ImageCompositing.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

TEST(ImageCompositing, CropGrowsToWholePixelsAndSharesThePixels) {
  QImage source = coordinateImage(100, 100);
  struct Case {
    const char* name;
    Rect rect;
    std::optional<QRect> expected;
  };
  // In the first case the right edge is 10.2 + 20.1 = 30.3, which grows to 31, so the width is 31
  // - 10 = 21. In the second, y runs from -5 to 15 and is cut at 0, which leaves 15 rows.
  const Case cases[] = {
      {"fractional edges grow outwards", Rect(10.2, 10.7, 20.1, 20.1), QRect(10, 10, 21, 21)},
      {"sticking out is clipped", Rect(90, -5, 20, 20), QRect(90, 0, 10, 15)},
      {"negative size is standardised", Rect(30, 30, -10, -5), QRect(20, 25, 10, 5)},
      {"wholly outside", Rect(120, 10, 5, 5), std::nullopt},
      {"touching the edge only", Rect(100, 0, 5, 5), std::nullopt},
  };
  for (const auto& c : cases) {
    auto cropped = ImageCompositing::crop(source, c.rect);
    ASSERT_EQ(cropped.has_value(), c.expected.has_value()) << c.name;
    if (!cropped) continue;
    ASSERT_EQ(cropped->size(), c.expected->size()) << c.name;
    QColor corner = cropped->pixelColor(0, 0), last = cropped->pixelColor(cropped->width() - 1, cropped->height() - 1);
    EXPECT_EQ(corner.red(), c.expected->x()) << c.name;
    EXPECT_EQ(corner.green(), c.expected->y()) << c.name;
    // QRect::right() is x + width - 1, the last column inside, so it matches the pixel at width -
    // 1.
    EXPECT_EQ(last.red(), c.expected->right()) << c.name;
    EXPECT_EQ(last.green(), c.expected->bottom()) << c.name;
  }
  auto view = ImageCompositing::crop(source, Rect(10, 10, 5, 5));
  ASSERT_TRUE(view);
  // The view starts 10 rows down and 10 pixels of 4 bytes along in the source's own buffer.
  EXPECT_EQ(view->constBits(), source.constScanLine(10) + 10 * 4);
}

TEST(ImageCompositing, PadAddsATransparentOrColouredBorder) {
  QImage source = coordinateImage(20, 10);
  for (int padding : {0, -3}) {
    auto same = ImageCompositing::pad(source, padding, QColor(Qt::red));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->cacheKey(), source.cacheKey());
  }
  auto clear = ImageCompositing::pad(source, 8, std::nullopt);
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->size(), QSize(36, 26));
  EXPECT_EQ(clear->pixelColor(3, 3).alpha(), 0);
  EXPECT_EQ(clear->pixelColor(8 + 5, 8 + 4), source.pixelColor(5, 4));
  auto coloured = ImageCompositing::pad(source, 8, QColor(0, 0, 255));
  ASSERT_TRUE(coloured);
  EXPECT_EQ(coloured->pixelColor(35, 0), QColor(0, 0, 255));

  QImage p3 = coordinateImage(4, 4);
  p3.setColorSpace(QColorSpace::DisplayP3);
  EXPECT_EQ(ImageCompositing::pad(p3, 2, std::nullopt)->colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST(ImageCompositing, ThumbnailsNeverUpscaleAndKeepAPixel) {
  struct Case {
    QSize source;
    int maxPixels;
    QSize expected;
  };
  // 1000×10 shrinks by 0.4 to 400×4. 3000×1 would be a thirtieth of a pixel high and is kept at 1.
  const Case cases[] = {{{1000, 10}, 400, {400, 4}}, {{3000, 1}, 100, {100, 1}}, {{10, 1000}, 300, {3, 300}},
                        {{300, 200}, 300, {300, 200}}};
  for (const auto& c : cases) {
    QImage source(c.source, QImage::Format_RGB32);
    source.fill(Qt::gray);
    auto thumb = ImageCompositing::thumbnail(source, c.maxPixels);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), c.expected);
    if (c.source == c.expected) {
      EXPECT_EQ(thumb->cacheKey(), source.cacheKey());
    }
  }
}

}  // namespace
}  // namespace pictrove
