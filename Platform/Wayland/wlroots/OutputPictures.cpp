/*
 * Turns frames from shared memory into Qt pictures and lays several of them out as one. fromShm
 * checks a frame's measures against its buffer and returns an independent opaque copy, or none.
 * compose matches pictures to outputs by name, finds the common scale and paints each in its
 * place, or returns a sentence saying why it can't. Nothing is kept between calls.
 */
#include "Platform/Wayland/wlroots/OutputPictures.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pictrove::OutputPictures {

namespace {

// wl_shm's codes: the first two are its own, the rest DRM fourccs. Each
// names the channels of a little-endian 32-bit word.
constexpr std::uint32_t argb8888 = 0, xrgb8888 = 1;
// The first letter lands in the lowest byte: 'A', 'B', '2', '4' gives 0x34324241.
constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
  return std::uint32_t(a) | std::uint32_t(b) << 8 | std::uint32_t(c) << 16 | std::uint32_t(d) << 24;
}
constexpr std::uint32_t abgr8888 = fourcc('A', 'B', '2', '4'), xbgr8888 = fourcc('X', 'B', '2', '4');

// Formats with and without alpha share one opaque Qt format, which relies on setOpaque filling the
// fourth byte.
std::optional<QImage::Format> qtFormat(std::uint32_t format) {
  switch (format) {
    case argb8888:
    case xrgb8888: return QImage::Format_RGB32;
    case abgr8888:
    case xbgr8888: return QImage::Format_RGBX8888;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<QImage> fromShm(const void* data, std::size_t size, std::uint32_t format, int width, int height,
                              int stride, bool yInvert) {
  // The signs are checked before the casts, where a negative number would turn huge. A 1920 by
  // 1080 picture needs a stride of at least 7680 and, at that stride, 8294400 bytes.
  std::optional<QImage::Format> qt = qtFormat(format);
  if (!qt || width <= 0 || height <= 0 || stride < width * 4 || std::size_t(stride) * std::size_t(height) > size)
    return std::nullopt;
  // Only borrows the buffer's memory.
  QImage view(static_cast<const uchar*>(data), width, height, stride, *qt);
  // Both copy the pixels out of the buffer, which is unmapped next.
  QImage copy = yInvert ? view.mirrored(false, true) : view.copy();
  setOpaque(copy.bits(), width, height, int(copy.bytesPerLine()));
  if (copy.format() != QImage::Format_RGB32) copy.convertTo(QImage::Format_RGB32);
  return copy;
}

void setOpaque(void* pixels, int width, int height, int stride) {
  auto* bytes = static_cast<uchar*>(pixels);
  for (int y = 0; y < height; ++y) {
    // Rows start a stride apart, which may be more than width * 4; the padding is left alone.
    uchar* row = bytes + std::size_t(y) * std::size_t(stride);
    for (int x = 0; x < width; ++x) row[x * 4 + 3] = 0xff;
  }
}

std::variant<QImage, std::string> compose(const std::vector<Output>& layout, std::vector<Piece> pieces) {
  if (layout.empty() || pieces.empty()) return std::string("The compositor showed no outputs to copy.");
  // A single nameless picture can only be of the single output.
  const bool named = std::all_of(pieces.begin(), pieces.end(), [](const Piece& p) { return !p.name.empty(); });
  if (!named && !(pieces.size() == 1 && layout.size() == 1))
    return std::string("The compositor didn't name its outputs.");
  // Pointers into `pieces`, in the layout's order; `pieces` isn't changed while they are used.
  std::vector<const QImage*> images;
  QRect all;
  double scale = 0;
  for (const Output& output : layout) {
    const QImage* found = nullptr;
    for (const Piece& piece : pieces)
      if (!named || piece.name == output.name) found = &piece.image;
    if (found == nullptr || found->isNull() || output.geometry.isEmpty())
      return "The compositor copied no picture of " + output.name + ".";
    images.push_back(found);
    all = all.united(output.geometry);
    // Picture pixels per logical pixel, the highest of all outputs. With 1920 pixels on a width of
    // 1920 and 2560 on a width of 1280, the factors are 1 and 2, so the still is made at 2 and the
    // first picture is enlarged.
    scale = std::max(scale, double(found->width()) / output.geometry.width());
  }
  // A single output keeps its own pixels, without scaling.
  if (layout.size() == 1) return *images.front();
  QImage still(int(std::lround(all.width() * scale)), int(std::lround(all.height() * scale)), QImage::Format_RGB32);
  // Outputs of uneven size leave gaps in the surrounding rectangle; these stay black.
  still.fill(Qt::black);
  QPainter painter(&still);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    // Moves the layout's top left to 0,0: with an output at x -1280, one at 0 is painted from 1280
    // times the scale.
    const QRect g = layout[i].geometry.translated(-all.topLeft());
    const QRect target(int(std::lround(g.x() * scale)), int(std::lround(g.y() * scale)),
                       int(std::lround(g.width() * scale)), int(std::lround(g.height() * scale)));
    painter.drawImage(target, *images[i]);
  }
  painter.end();
  return still;
}

}  // namespace pictrove::OutputPictures
