#include "Recording/ScreenPictureConversion.h"

#include <cstring>

namespace pictrove::ScreenPictureConversion {

namespace {

// Plain loops over whole rows that the compiler turns into vector code:
// whole pixels are read as one word each, and every sum fits 16 bits.
inline std::uint32_t pixelAt(const std::uint8_t* in, int x) {
  std::uint32_t p;
  std::memcpy(&p, in + 4 * x, 4);
  return p;
}

inline std::uint8_t luma(std::uint32_t p) {
  auto b = static_cast<std::uint16_t>(p & 0xff), g = static_cast<std::uint16_t>((p >> 8) & 0xff),
       r = static_cast<std::uint16_t>((p >> 16) & 0xff);
  auto sum = static_cast<std::uint16_t>(66 * r + 129 * g + 25 * b + 128);
  return static_cast<std::uint8_t>((sum >> 8) + 16);
}

// Two rows at a time: four luma samples and one of each chroma (from the
// average of the 2×2 pixels it covers) per pair of columns.
__attribute__((target_clones("avx2", "default"))) void rowPair(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, std::uint8_t* __restrict y0,
             std::uint8_t* __restrict y1, std::uint8_t* __restrict u, std::uint8_t* __restrict v, int halfWidth) {
  for (int x = 0; x < halfWidth; ++x) {
    std::uint32_t a = pixelAt(top, 2 * x), b = pixelAt(top, 2 * x + 1), c = pixelAt(bottom, 2 * x),
                  d = pixelAt(bottom, 2 * x + 1);
    y0[2 * x] = luma(a);
    y0[2 * x + 1] = luma(b);
    y1[2 * x] = luma(c);
    y1[2 * x + 1] = luma(d);
    auto channel = [&](int shift) {
      return static_cast<std::int16_t>((((a >> shift) & 0xff) + ((b >> shift) & 0xff) + ((c >> shift) & 0xff) +
                                        ((d >> shift) & 0xff) + 2) >> 2);
    };
    std::int16_t blue = channel(0), green = channel(8), red = channel(16);
    u[x] = static_cast<std::uint8_t>(((-38 * red - 74 * green + 112 * blue + 128) >> 8) + 128);
    v[x] = static_cast<std::uint8_t>(((112 * red - 94 * green - 18 * blue + 128) >> 8) + 128);
  }
}

}  // namespace

void toYuv420(const std::uint8_t* pixels, int stride, int width, int firstRow, int rowCount,
              std::uint8_t* const planes[3], const int strides[3]) {
  for (int y = firstRow; y < firstRow + rowCount; y += 2) {
    const std::uint8_t* top = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint8_t* bottom = top + stride;
    rowPair(top, bottom, planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0],
            planes[0] + static_cast<std::ptrdiff_t>(y + 1) * strides[0],
            planes[1] + static_cast<std::ptrdiff_t>(y / 2) * strides[1],
            planes[2] + static_cast<std::ptrdiff_t>(y / 2) * strides[2], width / 2);
  }
}

}  // namespace pictrove::ScreenPictureConversion
