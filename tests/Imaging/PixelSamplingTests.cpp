/*
 * Checks how PixelSampling turns an image's stored pixels into colours. The first test builds
 * one-row premultiplied images byte by byte and reads them back as straight colour. The second
 * follows an image's colour space: which one is reported for it, that reading a pixel leaves its
 * numbers in that space, and how a picked colour is converted to sRGB as fractions from 0 to 1.
 */
#include <gtest/gtest.h>

#include "Imaging/PixelSampling.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

// The bytes go into the row as given, with no premultiplying, so a case can hold a colour brighter
// than its alpha permits.
QImage premultiplied(std::initializer_list<std::array<std::uint8_t, 4>> pixels) {
  QImage image(static_cast<int>(pixels.size()), 1, QImage::Format_RGBA8888_Premultiplied);
  std::uint8_t* row = image.scanLine(0);
  for (const auto& p : pixels) row = std::copy(p.begin(), p.end(), row);
  return image;
}

TEST(PixelSampling, BufferHoldsStraightColour) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> stored;
    PixelColor expected;
  };
  // Straight is stored × 255 / alpha, rounded: 100 at alpha 128 gives 199.2, so 199, and 50 gives
  // 99.6, so 100. At alpha 100 a stored 200 would give 510 and is held at 255.
  const Case cases[] = {{"half transparent", {100, 50, 0, 128}, {199, 100, 0, 128}},
                        {"opaque", {12, 34, 56, 255}, {12, 34, 56, 255}},
                        {"clear", {0, 0, 0, 0}, {0, 0, 0, 0}},
                        {"too bright for its alpha", {200, 0, 0, 100}, {255, 0, 0, 100}}};
  for (const auto& c : cases) {
    auto buffer = PixelSampling::buffer(premultiplied({c.stored, {1, 2, 3, 255}}));
    ASSERT_TRUE(buffer) << c.name;
    EXPECT_EQ(buffer->width(), 2);
    EXPECT_EQ(buffer->color({0, 0}), c.expected) << c.name;
    EXPECT_EQ(buffer->color({1, 0}), (PixelColor{1, 2, 3, 255})) << c.name;
  }
  QImage grey(3, 2, QImage::Format_Grayscale8);
  grey.fill(90);
  EXPECT_EQ(PixelSampling::buffer(grey)->color({2, 1}), (PixelColor{90, 90, 90, 255}));
  EXPECT_FALSE(PixelSampling::buffer(QImage()));
}

TEST(PixelSampling, ColourSpacesAndConversion) {
  QImage p3 = premultiplied({{250, 10, 20, 255}});
  p3.setColorSpace(QColorSpace::DisplayP3);
  EXPECT_EQ(PixelSampling::colorSpace(p3), PickedColorSpace::displayP3);
  // The same numbers as stored: the buffer doesn't convert Display P3 to sRGB.
  EXPECT_EQ(PixelSampling::buffer(p3)->color({0, 0}), (PixelColor{250, 10, 20, 255}));
  EXPECT_EQ(PixelSampling::colorSpace(coordinateImage(2, 2)), PickedColorSpace::sRGB);
  QImage srgb = coordinateImage(2, 2);
  srgb.setColorSpace(QColorSpace::SRgb);
  EXPECT_EQ(PixelSampling::colorSpace(srgb), PickedColorSpace::sRGB);

  auto same = PixelSampling::srgbThroughColorSync({51, 102, 204, 255}, QColorSpace::SRgb);
  ASSERT_TRUE(same);
  EXPECT_NEAR(same->red, 0.2, 1e-3);
  EXPECT_NEAR(same->green, 0.4, 1e-3);
  EXPECT_NEAR(same->blue, 0.8, 1e-3);
  EXPECT_DOUBLE_EQ(same->alpha, 1);
  // P3's pure red lies outside sRGB: clamped onto its edge.
  auto red = PixelSampling::srgbThroughColorSync({255, 0, 0, 128}, QColorSpace::DisplayP3);
  ASSERT_TRUE(red);
  EXPECT_DOUBLE_EQ(red->red, 1);
  EXPECT_DOUBLE_EQ(red->green, 0);
  EXPECT_DOUBLE_EQ(red->blue, 0);
  EXPECT_NEAR(red->alpha, 128 / 255.0, 1e-9);
  EXPECT_FALSE(red->outOfGamut);
  // A default-constructed QColorSpace is invalid, so there is nothing to convert from.
  EXPECT_FALSE(PixelSampling::srgbThroughColorSync({1, 2, 3, 4}, QColorSpace()));
}

}  // namespace
}  // namespace pictrove
