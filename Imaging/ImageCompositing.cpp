/*
 * Crops, pads, scales and rounds images, and offers the pixel helpers these operations need.
 * Cropping normally gives a view into the source's memory, while padding, scaling down and
 * rounding produce premultiplied RGBA bitmaps. The rounded cut first asks whether the image is
 * opaque and of the right size, and then copies it across threads instead of painting it. No state
 * is kept between calls.
 */
#include "Imaging/ImageCompositing.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QtEndian>

#include "Core/Base/Rounding.h"
#include "Imaging/ImageExporter.h"
#include "Core/Base/Parallel.h"

namespace pictrove::ImageCompositing {

std::optional<QRect> integralClip(const Rect& rect, int width, int height) {
  // Edges are rounded outwards before clipping: x from 1.2 to 3.7 becomes 1 to 4, three pixels
  // wide. The casts to int come after clipping, when the values lie within the image.
  Rect s = rect.standardized();
  double x0 = std::floor(s.minX()), y0 = std::floor(s.minY()), x1 = std::ceil(s.maxX()), y1 = std::ceil(s.maxY());
  Rect clipped = Rect(x0, y0, x1 - x0, y1 - y0).intersection(Rect(0, 0, width, height));
  if (clipped.isEmpty() || clipped.width() < 1 || clipped.height() < 1) return std::nullopt;
  return QRect(static_cast<int>(clipped.minX()), static_cast<int>(clipped.minY()), static_cast<int>(clipped.width()),
               static_cast<int>(clipped.height()));
}

QColorSpace workingColorSpace(const QImage& image) {
  // Every colour space this Qt knows is an RGB one.
  return image.colorSpace().isValid() ? image.colorSpace() : QColorSpace(QColorSpace::SRgb);
}

QImage newBitmap(int width, int height, const QImage& like) {
  QImage out(width, height, QImage::Format_RGBA8888_Premultiplied);
  // A null image, from a bad size or failed allocation, goes back as it is; callers have to test
  // for it.
  if (out.isNull()) return out;
  out.fill(Qt::transparent);
  out.setColorSpace(workingColorSpace(like));
  return out;
}

QImage largeImage(int width, int height, QImage::Format format) {
  constexpr std::size_t huge = std::size_t(2) << 20;
  // Sizes outside these limits go to QImage's own allocation. Within them the byte count is at
  // most 4 GiB, which the 64-bit arithmetic holds.
  if (width <= 0 || height <= 0 || width > (1 << 15) || height > (1 << 15)) return QImage(width, height, format);
  // Four bytes per pixel are assumed, so `format` must be a 32-bit one.
  const qsizetype stride = static_cast<qsizetype>(width) * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  // Below 8 MiB ordinary memory is used: 1920 by 1080 takes 8,294,400 bytes and stays just under.
  if (bytes < 4 * huge) return QImage(width, height, format);
  // aligned_alloc wants a multiple of the alignment. A 3840 by 2160 image takes 33,177,600 bytes,
  // rounded up to 16 blocks of 2 MiB.
  const std::size_t rounded = (bytes + huge - 1) / huge * huge;
  void* memory = std::aligned_alloc(huge, rounded);
  if (memory == nullptr) return QImage(width, height, format);
  ::madvise(memory, rounded, MADV_HUGEPAGE);
  // The image doesn't own foreign memory by itself; the cleanup function frees it once the last
  // QImage sharing it is gone.
  return QImage(static_cast<uchar*>(memory), width, height, stride, format, [](void* m) { std::free(m); }, memory);
}

bool isOpaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  // Both formats keep alpha in the top byte of the word, and premultiplying doesn't change alpha,
  // so either can be tested without conversion.
  const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if ((row[x] >> 24) != 0xFF) return false;
  }
  return true;
}

void copyOpaque(const QImage& image, QImage& canvas, QPoint origin) {
  const QImage& capture = image;
  const QImage source = capture.format() == QImage::Format_RGB32 || capture.format() == QImage::Format_ARGB32 ||
                                capture.format() == QImage::Format_ARGB32_Premultiplied
                            ? capture
                            : capture.convertToFormat(QImage::Format_RGB32);
  const int height = source.height(), width = source.width();
  // Detached once here, not by each thread.
  uchar* const target = canvas.bits();
  const qsizetype stride = canvas.bytesPerLine();
  // At most four chunks per thread, and about 16 rows or more in each. With 8 threads and 1080
  // rows that is 32 chunks of 34 rows, the last one ending early at 1080. No row belongs to two
  // chunks, so the threads need no lock.
  const std::size_t chunks = std::min<std::size_t>(Parallel::threadCount() * 4, std::max(1, height / 16));
  const int rows = static_cast<int>((height + chunks - 1) / chunks);
  Parallel::forEach(chunks, [&](std::size_t index) {
    const int top = static_cast<int>(index) * rows, bottom = std::min(height, top + rows);
    for (int y = top; y < bottom; ++y) {
      const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
      auto* out = reinterpret_cast<quint32*>(target + (origin.y() + y) * stride) + origin.x();
      // 0xAARRGGBB words to the bytes R, G, B, A: red and blue change places.
      for (int x = 0; x < width; ++x) {
        // The word 0xFF112233 becomes 0xFF332211, stored as the bytes 11 22 33 FF. Alpha is set
        // here, whatever the source's top byte holds.
        const quint32 p = in[x];
        out[x] = qToLittleEndian(0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu));
      }
    }
  });
}

QImage roundedCut(const QImage& image, QSize size, double radius, QColor underlay) {
  QImage out(size, QImage::Format_RGBA8888_Premultiplied);
  if (out.isNull()) return out;
  // The sizes must match because copyOpaque copies pixel for pixel and doesn't scale.
  const bool opaque = image.size() == size && isOpaque(image);
  // Nothing of the underlay would show.
  if (opaque) copyOpaque(image, out, QPoint(0, 0));
  else out.fill(underlay);
  QPainter painter(&out);
  if (!opaque) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
  }
  // Square corners on whole pixels keep everything.
  if (radius <= 0) return out;
  // Keeps what lies inside the rounded rectangle, edges by their coverage.
  // The mask is drawn as a whole image: a filled path would leave the
  // pixels outside it untouched. Only the corners hold partly covered pixels.
  const int corner = static_cast<int>(std::ceil(radius)) + 1;
  QRegion area(0, 0, size.width(), size.height());
  // With a radius of 10 each corner is an 11 by 11 square, and only those four are masked. When
  // the squares would meet, the whole image is masked instead.
  if (2 * corner < std::min(size.width(), size.height()))
    area = QRegion(0, 0, corner, corner) + QRegion(size.width() - corner, 0, corner, corner) +
           QRegion(0, size.height() - corner, corner, corner) +
           QRegion(size.width() - corner, size.height() - corner, corner, corner);
  QImage mask(size, QImage::Format_RGBA8888_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter maskPainter(&mask);
    maskPainter.setRenderHint(QPainter::Antialiasing);
    maskPainter.setClipRegion(area);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    maskPainter.fillPath(path, Qt::black);
  }
  // The mask is empty outside `area`, so without the same clip here the middle of the image would
  // be erased.
  painter.setClipRegion(area);
  // Multiplies what is already drawn by the mask's alpha; the mask's black never shows.
  painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  painter.drawImage(0, 0, mask);
  return out;
}

std::optional<QImage> crop(const QImage& image, const Rect& rect) {
  if (image.isNull()) return std::nullopt;
  auto area = integralClip(rect, image.width(), image.height());
  if (!area) return std::nullopt;
  // Pixels smaller than a byte can't be addressed by a byte pointer, so such images are copied.
  if (image.depth() < 8) {
    QImage copy = image.copy(*area);
    if (copy.isNull()) return std::nullopt;
    return copy;
  }
  // A view into the source's pixels that keeps the source alive; writing to
  // it detaches as usual.
  auto* owner = new QImage(image);
  // constBits doesn't detach, so the pointer goes into the shared pixels. With 32-bit pixels and
  // 400 bytes per line, the point (10, 5) lies at byte 2040.
  const uchar* start = owner->constBits() + static_cast<qsizetype>(area->y()) * owner->bytesPerLine() +
                       static_cast<qsizetype>(area->x()) * (owner->depth() / 8);
  QImage view(start, area->width(), area->height(), owner->bytesPerLine(), owner->format(),
              [](void* info) { delete static_cast<QImage*>(info); }, owner);
  // An image built on raw memory knows only its size, stride and format, so the rest is carried
  // over by hand.
  view.setColorSpace(image.colorSpace());
  view.setDotsPerMeterX(image.dotsPerMeterX());
  view.setDotsPerMeterY(image.dotsPerMeterY());
  if (image.format() == QImage::Format_Indexed8) view.setColorTable(image.colorTable());
  return view;
}

std::optional<QImage> pad(const QImage& image, int padding, std::optional<QColor> background) {
  // Returned in its own format, not converted to RGBA as a padded image is.
  if (padding < 1) return image;
  // The border goes on all four sides: 100 by 50 with a padding of 8 gives 116 by 66.
  QImage out = newBitmap(image.width() + 2 * padding, image.height() + 2 * padding, image);
  if (out.isNull()) return std::nullopt;
  if (background) out.fill(*background);
  QPainter painter(&out);
  painter.drawImage(padding, padding, image);
  painter.end();
  return out;
}

std::optional<QImage> thumbnail(const QImage& image, int maxPixels) {
  if (image.isNull()) return std::nullopt;
  int longest = std::max(image.width(), image.height());
  if (maxPixels >= longest) return image;
  double factor = static_cast<double>(maxPixels) / longest;
  // Each side is kept at 1 or more: 4000 by 6 scaled to 200 would otherwise have a height of 0.
  int w = static_cast<int>(std::max<std::int64_t>(1, Rounding::roundedInt(image.width() * factor)));
  int h = static_cast<int>(std::max<std::int64_t>(1, Rounding::roundedInt(image.height() * factor)));
  QImage scaled = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return std::nullopt;
  QImage out = scaled.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (out.isNull()) return std::nullopt;
  // An image without a valid colour space leaves here marked as sRGB.
  out.setColorSpace(workingColorSpace(image));
  return out;
}

std::optional<QImage> thumbnail(const std::filesystem::path& file, int maxPixels) {
  // A file that can't be loaded gives nothing; otherwise the whole image is in memory before it is
  // scaled.
  auto image = ImageExporter::load(file);
  if (!image) return std::nullopt;
  return thumbnail(*image, maxPixels);
}

}  // namespace pictrove::ImageCompositing
