/*
 * Checks the conversion of four-byte BGR pixels to planar YUV 4:2:0 in two ways: plain colours
 * against fixed values, and a gradient against what libswscale makes of the same pixels. Both
 * tests write into planes that own their memory. The second also converts only a band of rows and
 * checks that the rest of the picture keeps its filler.
 */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Recording/ScreenPictureConversion.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace pictrove {
namespace {

struct Planes {
  // Each chroma plane has half the width and half the height, so 38 × 4 pixels need 152 bytes of Y
  // and 38 each of U and V. Both sides must be even. The pointers refer to this object's own
  // vectors, so they hold only while those aren't reallocated.
  Planes(int width, int height) : y(width * height), u(width * height / 4), v(width * height / 4) {
    data[0] = y.data(), data[1] = u.data(), data[2] = v.data();
    strides[0] = width, strides[1] = strides[2] = width / 2;
  }
  std::vector<std::uint8_t> y, u, v;
  std::uint8_t* data[3];
  int strides[3];
};

TEST(ScreenPictureConversion, PlainColoursGetTheirStudioRangeValues) {
  struct Case {
    std::uint8_t b, g, r;
    int y, u, v;
  };
  // BT.601 at limited range, as libswscale gives them.
  const Case cases[] = {{0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {0, 0, 255, 82, 90, 240},
                        {0, 255, 0, 144, 54, 34},    {255, 0, 0, 41, 240, 110},      {128, 128, 128, 126, 128, 128}};
  for (const Case& c : cases) {
    // Wide enough for the vector loops and their tail.
    const int width = 38, height = 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = c.b, pixels[i + 1] = c.g, pixels[i + 2] = c.r;
    Planes out(width, height);
    ScreenPictureConversion::toYuv420(pixels.data(), width * 4, width, 0, height, out.data, out.strides);
    for (std::uint8_t y : out.y) EXPECT_NEAR(y, c.y, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    for (std::uint8_t u : out.u) EXPECT_NEAR(u, c.u, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    for (std::uint8_t v : out.v) EXPECT_NEAR(v, c.v, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(ScreenPictureConversion, AgreesWithLibswscaleOnASmoothPictureAndConvertsOnlyTheRowsAsked) {
  // The 16 spare bytes make a row 1,304 bytes long instead of 1,288, so a conversion that ignores
  // the stride drifts further with every row.
  const int width = 322, height = 180, stride = width * 4 + 16;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * stride + x * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width), p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>(255 - (x + y) * 255 / (width + height)), p[3] = 0xee;
    }
  Planes theirs(width, height);
  SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr);
  ASSERT_NE(scaler, nullptr);
  const std::uint8_t* source[4] = {pixels.data()};
  const int strides[4] = {stride};
  sws_scale(scaler, source, strides, 0, height, theirs.data, theirs.strides);
  sws_freeContext(scaler);

  Planes ours(width, height);
  // 7 lies below 16, the least value limited range gives, so an untouched byte can't pass for a
  // converted one. Assigning the same size keeps the buffers, and with them the plane pointers.
  for (auto* plane : {&ours.y, &ours.u, &ours.v}) plane->assign(plane->size(), 7);
  // 40 is the first row and 60 the number of rows, so rows 40 to 99 are converted. Both are even,
  // so no chroma row is shared with a row outside the band.
  ScreenPictureConversion::toYuv420(pixels.data(), stride, width, 40, 60, ours.data, ours.strides);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool asked = y >= 40 && y < 100;
      // One chroma sample serves a 2 × 2 block: x = 5, y = 41 has its Y at 41 × 322 + 5 = 13,207
      // and its U and V at 20 × 161 + 2 = 3,222.
      std::size_t at = static_cast<std::size_t>(y) * width + x, half = static_cast<std::size_t>(y / 2) * (width / 2) + x / 2;
      if (!asked) {
        ASSERT_EQ(ours.y[at], 7) << x << "," << y;
        ASSERT_EQ(ours.u[half], 7) << x << "," << y;
        continue;
      }
      ASSERT_NEAR(ours.y[at], theirs.y[at], 1) << x << "," << y;
      ASSERT_NEAR(ours.u[half], theirs.u[half], 2) << x << "," << y;
      ASSERT_NEAR(ours.v[half], theirs.v[half], 2) << x << "," << y;
    }
}

}  // namespace
}  // namespace pictrove
