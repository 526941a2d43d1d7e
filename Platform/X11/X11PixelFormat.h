#pragma once
// How a drawable's pixels come over the wire: the bits each takes, how rows
// are padded, and where red, green and blue sit in a pixel.
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QImage>
#include <xcb/xcb.h>

namespace pictrove {

struct X11PixelFormat {
  int depth = 24;
  int bitsPerPixel = 32;
  int scanlinePad = 32;
  std::uint32_t redMask = 0xff0000, greenMask = 0xff00, blueMask = 0xff;
  bool trueColor = true;         // pixels carry their color (TrueColor, DirectColor)
  bool leastSignificantFirst = true;  // the server's image byte order

  // Drawables of `depth` with `visual` on the server of `setup`; nullopt
  // when the server has no such depth or visual.
  static std::optional<X11PixelFormat> of(const xcb_setup_t* setup, const xcb_screen_t* screen, std::uint8_t depth,
                                          xcb_visualid_t visual);

  // Whether images of this format can be read into colors.
  bool readable() const;
  // Whether rows come exactly as QImage's RGB32 (premultiplied ARGB32 at
  // depth 32) lays them out in memory.
  bool native() const;
  QImage::Format nativeFormat() const {
    return depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  }
  std::size_t bytesPerLine(int width) const;
  // Native rows at depth 24 carry a byte the server fills as it likes (Xvfb
  // with zeros), where RGB32 wants 0xff: drawn onto anything with an alpha
  // channel, such pixels would be transparent. Sets it in place.
  void makeOpaque(std::uint8_t* data, int width, int rows) const;

  // Writes `rows` rows of server pixels, `width` wide, as RGB32 into `image`
  // from row `top` on. Only for a readable format.
  void convert(const std::uint8_t* data, int width, int rows, QImage& image, int top) const;
};

}  // namespace pictrove
