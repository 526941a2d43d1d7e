/*
 * Works out how the server lays out pixels for a depth and visual, and turns such rows into 32-bit
 * colors. The of() lookup fills a format from the connection setup and the screen, and the other
 * methods work from those fields alone. Rows in the native layout need at most makeOpaque; other
 * readable ones go through convert, which relies on the mask checks made by readable().
 */
#include "Platform/X11/X11PixelFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pictrove {

namespace {

// One color channel scaled to 8 bits, rounded.
struct Channel {
  std::uint32_t mask;
  int shift;
  std::uint32_t maximum;
  // The mask must not be zero: maximum would have no value to hold, and of() divides by it. With
  // mask 0xf800 the shift is 11 and the maximum 31, so a field of 16 becomes (16 * 255 + 15) / 31
  // = 132.
  explicit Channel(std::uint32_t m) : mask(m), shift(std::countr_zero(m)), maximum(m >> std::countr_zero(m)) {}
  int of(std::uint32_t pixel) const {
    return static_cast<int>((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
  }
};

bool contiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  std::uint32_t shifted = mask >> std::countr_zero(mask);
  // A solid run of ones plus one shares no bit with itself: 0b111 & 0b1000 is 0, while a gap
  // shows, as in 0b101 & 0b110 = 0b100.
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

std::optional<X11PixelFormat> X11PixelFormat::of(const xcb_setup_t* setup, const xcb_screen_t* screen,
                                                 std::uint8_t depth, xcb_visualid_t visual) {
  X11PixelFormat out;
  out.depth = depth;
  out.leastSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  bool found = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it))
    if (it.data->depth == depth) {
      out.bitsPerPixel = it.data->bits_per_pixel;
      out.scanlinePad = it.data->scanline_pad;
      found = true;
    }
  if (!found) return std::nullopt;
  // Pixel size depends on the depth alone, but the masks belong to a visual, which has to be
  // listed under that same depth.
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
    if (d.data->depth != depth) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != visual) continue;
      out.redMask = v.data->red_mask;
      out.greenMask = v.data->green_mask;
      out.blueMask = v.data->blue_mask;
      out.trueColor = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
      return out;
    }
  }
  return std::nullopt;
}

bool X11PixelFormat::readable() const {
  bool sizeKnown = bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
  return trueColor && sizeKnown && depth <= bitsPerPixel && contiguous(redMask) && contiguous(greenMask) &&
         contiguous(blueMask);
}

bool X11PixelFormat::native() const {
  return (depth == 24 || depth == 32) && bitsPerPixel == 32 && redMask == 0xff0000 && greenMask == 0xff00 &&
         blueMask == 0xff && leastSignificantFirst == (std::endian::native == std::endian::little);
}

std::size_t X11PixelFormat::bytesPerLine(int width) const {
  // At least 8, so a pad of zero can't divide by zero below.
  const std::size_t pad = static_cast<std::size_t>(std::max(scanlinePad, 8));
  const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
  // Rounds up to whole pad units: 5 pixels of 24 bits are 120 bits, padded to 128, so 16 bytes.
  return (bits + pad - 1) / pad * pad / 8;
}

void X11PixelFormat::makeOpaque(std::uint8_t* data, int width, int rows) const {
  // At depth 32 the top byte is real alpha and has to stay.
  if (depth == 32) return;
  const std::size_t stride = bytesPerLine(width);
  // Four pixels at a time, which the compiler does in one vector operation:
  // the pass then goes as fast as the memory.
  using Four = std::uint32_t __attribute__((vector_size(16)));
  constexpr Four alpha = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u};
  for (int row = 0; row < rows; ++row) {
    std::uint8_t* pixels = data + static_cast<std::size_t>(row) * stride;
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      Four four;
      // Copied through memcpy, as a row need not start on a 16-byte boundary.
      std::memcpy(&four, pixels + 4 * x, sizeof four);
      four |= alpha;
      std::memcpy(pixels + 4 * x, &four, sizeof four);
    }
    for (; x < width; ++x) pixels[4 * x + 3] = 0xff;
  }
}

void X11PixelFormat::convert(const std::uint8_t* data, int width, int rows, QImage& image, int top) const {
  const Channel red(redMask), green(greenMask), blue(blueMask);
  const std::size_t stride = bytesPerLine(width);
  const int bytes = bitsPerPixel / 8;
  for (int row = 0; row < rows; ++row) {
    const std::uint8_t* in = data + static_cast<std::size_t>(row) * stride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(top + row));
    for (int x = 0; x < width; ++x, in += bytes) {
      std::uint32_t pixel = 0;
      // Bytes 0x34, 0x12 give 0x1234 when the least significant comes first, 0x3412 otherwise,
      // whatever this machine's own order.
      for (int b = 0; b < bytes; ++b)
        pixel |= static_cast<std::uint32_t>(in[b]) << (8 * (leastSignificantFirst ? b : bytes - 1 - b));
      out[x] = qRgb(red.of(pixel), green.of(pixel), blue.of(pixel));
    }
  }
}

}  // namespace pictrove
