/*
 * Hands StreamPicture small pictures built in memory, where each colour value is worked out from
 * the pixel's position, so the expected bytes of a cut can be computed instead of stored. One test
 * runs each byte order against each crop with a fresh picture. The other fills a picture once and
 * then makes calls that must be refused, so its first take has to succeed for the later comparison
 * to mean anything.
 */
#include <gtest/gtest.h>

#include <array>

#include "Platform/Wayland/PipeWire/StreamPicture.h"

namespace pictrove {
namespace {

struct Colour {
  std::uint8_t r, g, b;
};

// A picture whose every pixel has its own colour, in `order`, rows `stride` apart.
std::vector<std::uint8_t> pictureIn(StreamPixels order, QSize size, int stride) {
  // Padding keeps 0xee, a value no pixel byte reaches at the sizes used here, so padding read as
  // picture shows up.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * size.height(), 0xee);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      // Within 6×4 the three values of a pixel always differ, so swapped channels can't pass: at
      // (4, 2) they are 41, 22 and 9.
      Colour c{std::uint8_t(10 * x + 1), std::uint8_t(10 * y + 2), std::uint8_t(x + y + 3)};
      std::uint8_t* p = bytes.data() + y * stride + x * 4;
      std::array<std::uint8_t, 4> laid{};
      switch (order) {
        case StreamPixels::bgrx: laid = {c.b, c.g, c.r, 0}; break;
        case StreamPixels::rgbx: laid = {c.r, c.g, c.b, 0}; break;
        case StreamPixels::xrgb: laid = {0, c.r, c.g, c.b}; break;
        case StreamPixels::xbgr: laid = {0, c.b, c.g, c.r}; break;
      }
      std::copy(laid.begin(), laid.end(), p);
    }
  return bytes;
}

// Each byte order the stream may come in, cut to a rectangle (partly outside
// the picture, where it is clipped): blue, green and red land in their places.
TEST(StreamPicture, EveryByteOrderIsCutAndTurnedIntoBlueGreenRed) {
  const QSize size(6, 4);
  const int stride = 6 * 4 + 8;  // rows padded, as a stream may have them
  struct Case {
    QRect crop;
    QRect expected;
  } crops[] = {{QRect(1, 1, 3, 2), QRect(1, 1, 3, 2)}, {QRect(4, 2, 5, 5), QRect(4, 2, 2, 2)},
               {QRect(0, 0, 6, 4), QRect(0, 0, 6, 4)}};
  for (StreamPixels order : {StreamPixels::bgrx, StreamPixels::rgbx, StreamPixels::xrgb, StreamPixels::xbgr})
    for (const Case& c : crops) {
      SCOPED_TRACE(testing::Message() << "order " << int(order) << ", crop " << c.crop.x() << "," << c.crop.y());
      std::vector<std::uint8_t> source = pictureIn(order, size, stride);
      StreamPicture picture;
      ASSERT_TRUE(picture.take(source.data(), stride, size, order, c.crop));
      ASSERT_EQ(picture.width, c.expected.width());
      ASSERT_EQ(picture.height, c.expected.height());
      // The result has no row padding: 3×2 takes 24 bytes, though source rows lie 32 apart.
      ASSERT_EQ(picture.pixels.size(), std::size_t(picture.width * picture.height * 4));
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
          const int sx = c.expected.x() + x, sy = c.expected.y() + y;
          const std::uint8_t* p = picture.pixels.data() + (y * picture.width + x) * 4;
          EXPECT_EQ(p[0], sx + sy + 3);
          EXPECT_EQ(p[1], 10 * sy + 2);
          EXPECT_EQ(p[2], 10 * sx + 1);
        }
    }
}

TEST(StreamPicture, NothingOfTheRectangleInsideOrRowsLongerThanTheirStrideKeepTheLastPicture) {
  const QSize size(4, 4);
  std::vector<std::uint8_t> source = pictureIn(StreamPixels::bgrx, size, 16);
  StreamPicture picture;
  ASSERT_TRUE(picture.take(source.data(), 16, size, StreamPixels::bgrx, QRect(0, 0, 2, 2)));
  const std::vector<std::uint8_t> kept = picture.pixels;
  // Starts just past the last column and row, so clipping leaves nothing.
  EXPECT_FALSE(picture.take(source.data(), 16, size, StreamPixels::bgrx, QRect(4, 4, 2, 2)));
  // Four pixels need 16 bytes a row; 12 is refused even though the two asked for would fit.
  EXPECT_FALSE(picture.take(source.data(), 12, size, StreamPixels::bgrx, QRect(0, 0, 2, 2)));
  EXPECT_FALSE(picture.take(nullptr, 16, size, StreamPixels::bgrx, QRect(0, 0, 2, 2)));
  EXPECT_EQ(picture.pixels, kept);
  EXPECT_EQ(picture.width, 2);
}

}  // namespace
}  // namespace pictrove
