#include "Imaging/Beautifier.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <QColorSpace>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRegion>

#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Beautify/BeautifyLayout.h"
#include "Imaging/ImageCompositing.h"
#include "Core/Base/Parallel.h"
#include "Imaging/PixelFilters.h"

namespace pictrove::Beautifier {

namespace {

QColor qt(const BeautifyColor& c) {
  auto unit = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
  return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
}

void drawGradient(const BeautifyColor& start, const BeautifyColor& end, const QRectF& rect, QPainter& painter) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  gradient.setColorAt(0, qt(start));
  gradient.setColorAt(1, qt(end));
  gradient.setSpread(QGradient::PadSpread);
  painter.fillRect(rect, gradient);
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// The shadow of the rounded image rectangle: black at 35 %, blurred by the
// shadow radius and moved down by a third of it.
void drawShadow(QPainter& painter, const QPainterPath& path, double radius, QSize canvas) {
  const double sigma = radius / 2;
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  QRect area = path.boundingRect().toAlignedRect().adjusted(-reach, -reach, reach, reach);
  area = area.intersected(QRect(QPoint(0, 0), canvas).adjusted(-reach, -reach, reach, reach));
  QImage mask(area.size(), QImage::Format_RGBA8888_Premultiplied);
  if (mask.isNull()) return;
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-area.topLeft());
    p.fillPath(path, Qt::black);
  }
  PixelFilters::blurBlack(mask, sigma);
  painter.save();
  painter.setOpacity(0.35);
  painter.drawImage(QPointF(area.left(), area.top() + radius / 3), mask);
  painter.restore();
}

// Runs `paint` on horizontal bands of `canvas`, in parallel: each painter
// draws on its own band, translated so that it paints in canvas coordinates.
// Painters on different images may run on different threads.
void paintInBands(QImage& canvas, const QRegion& area, const std::function<void(QPainter&)>& paint) {
  const int height = canvas.height();
  const std::size_t bands = std::min<std::size_t>(Parallel::threadCount(), std::max(1, height / 64));
  const int rows = static_cast<int>((height + bands - 1) / bands);
  uchar* bits = canvas.bits();
  Parallel::forEach(bands, [&](std::size_t index) {
    const int top = static_cast<int>(index) * rows;
    const int bottom = std::min(height, top + rows);
    if (top >= bottom) return;
    const QRegion clip = area.intersected(QRect(0, top, canvas.width(), bottom - top));
    if (clip.isEmpty()) return;
    QImage band(bits + static_cast<qsizetype>(top) * canvas.bytesPerLine(), canvas.width(), bottom - top,
                canvas.bytesPerLine(), canvas.format());
    QPainter painter(&band);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(0, -top);
    painter.setClipRegion(clip);
    paint(painter);
  });
}

// RGB32 promises 0xFF in its unused byte, but screen grabs leave it 0, and
// painting such an image onto a canvas with alpha reads it as clear.
QImage withOpaqueAlpha(const QImage& image) {
  if (image.format() != QImage::Format_RGB32) return image;
  QImage out = image.copy();
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) row[x] |= 0xFF000000u;
  }
  return out;
}

}  // namespace

void drawBackground(const BeautifyBackground& background, const std::optional<QImage>& wallpaper, const QRectF& rect,
                    QPainter& painter) {
  switch (background.kind) {
    case BeautifyBackground::Kind::solid: painter.fillRect(rect, qt(background.start)); return;
    case BeautifyBackground::Kind::gradient: drawGradient(background.start, background.end, rect, painter); return;
    case BeautifyBackground::Kind::transparent: return;
    case BeautifyBackground::Kind::wallpaper:
      if (!wallpaper || wallpaper->isNull()) {
        const auto& first = BeautifyGradient::presets().front();
        drawGradient(first.start, first.end, rect, painter);
        return;
      }
      // Covers the rectangle, cut equally on the sides that stick out.
      double factor = std::max(rect.width() / wallpaper->width(), rect.height() / wallpaper->height());
      QSizeF size(wallpaper->width() * factor, wallpaper->height() * factor);
      QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                    size.height());
      painter.save();
      painter.setClipRect(rect);
      painter.drawImage(target, *wallpaper);
      painter.restore();
      return;
  }
}

std::optional<Beautified> render(const QImage& grabbed, double scale, const BeautifyStyle& style,
                                 const std::optional<QImage>& wallpaper, bool opaqueFill) {
  if (grabbed.isNull()) return std::nullopt;
  const QImage& capture = grabbed;
  BeautifyLayout layout({static_cast<double>(capture.width()), static_cast<double>(capture.height())}, scale, style);
  const int width = static_cast<int>(layout.canvas.width), height = static_cast<int>(layout.canvas.height);
  if (width <= 0 || height <= 0) return std::nullopt;
  QImage canvas = ImageCompositing::largeImage(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (canvas.isNull()) return std::nullopt;
  canvas.setColorSpace(QColorSpace::SRgb);
  // White and clear are each one byte repeated. The first touch of a large
  // new image costs more than the writing, so it is shared out too.
  {
    uchar* const bits = canvas.bits();
    const std::size_t bytes = static_cast<std::size_t>(canvas.sizeInBytes());
    const std::size_t chunks = std::min<std::size_t>(Parallel::threadCount() * 4, std::max<std::size_t>(1, bytes >> 20));
    const std::size_t each = (bytes + chunks - 1) / chunks;
    Parallel::forEach(chunks, [&](std::size_t index) {
      const std::size_t start = index * each;
      if (start < bytes) std::memset(bits + start, opaqueFill ? 0xFF : 0x00, std::min(each, bytes - start));
    });
  }

  const QRectF imageRect(layout.imageRect.minX(), layout.imageRect.minY(), layout.imageRect.width(),
                         layout.imageRect.height());
  const QPainterPath path = roundedPath(imageRect, layout.cornerRadius);
  // On whole pixels, everything under the capture but its rounded corners is
  // hidden: the background is painted around it and the capture's pixels
  // copied in, and only the corners are composed.
  const QRect pixelRect = imageRect.toRect();
  const bool whole = QRectF(pixelRect) == imageRect && QRect(0, 0, width, height).contains(pixelRect);
  const int corner = layout.cornerRadius > 0 ? static_cast<int>(std::ceil(layout.cornerRadius)) + 1 : 0;
  const bool split = whole && 2 * corner < std::min(pixelRect.width(), pixelRect.height());
  QRegion corners;
  if (split && corner > 0)
    for (QPoint at : {pixelRect.topLeft(), QPoint(pixelRect.right() + 1 - corner, pixelRect.top()),
                      QPoint(pixelRect.left(), pixelRect.bottom() + 1 - corner),
                      QPoint(pixelRect.right() + 1 - corner, pixelRect.bottom() + 1 - corner)})
      corners += QRect(at, QSize(corner, corner));
  const QRegion inside = split ? QRegion(pixelRect) - corners : QRegion();
  const QRegion visible = QRegion(0, 0, width, height) - inside;
  paintInBands(canvas, visible, [&](QPainter& painter) {
    drawBackground(style.background, wallpaper, QRectF(0, 0, width, height), painter);
  });
  if (layout.shadowRadius > 0) {
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipRegion(visible);
    drawShadow(painter, path, layout.shadowRadius, canvas.size());
  }
  if (split && corner == 0 && pixelRect.size() == capture.size() && ImageCompositing::isOpaque(capture)) {
    ImageCompositing::copyOpaque(capture, canvas, pixelRect.topLeft());
    return Beautified{canvas, layout.scale};
  }

  // The capture cut along the rounded path; under it only white (with
  // `opaqueFill`) or nothing, never the background or the shadow.
  const QSize cutSize = imageRect.size().toSize();
  QImage cut = ImageCompositing::roundedCut(cutSize == capture.size() ? capture : withOpaqueAlpha(capture), cutSize,
                                            layout.cornerRadius,
                                            opaqueFill ? QColor(Qt::white) : QColor(Qt::transparent));
  if (cut.isNull()) return std::nullopt;
  if (split) {
    // Inside the path the cut replaces what lay there, pixel for pixel.
    // In slices of rows, so that every thread has its share.
    std::vector<QRect> runs;
    for (const QRect& rect : inside)
      for (int top = rect.top(); top <= rect.bottom(); top += 64)
        runs.push_back(QRect(rect.left(), top, rect.width(), std::min(64, rect.bottom() + 1 - top)));
    uchar* const bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    Parallel::forEach(runs.size(), [&](std::size_t index) {
      const QRect run = runs[index];
      for (int y = run.top(); y <= run.bottom(); ++y)
        std::memcpy(bits + y * stride + static_cast<qsizetype>(run.left()) * 4,
                    cut.constScanLine(y - pixelRect.top()) + static_cast<qsizetype>(run.left() - pixelRect.left()) * 4,
                    static_cast<std::size_t>(run.width()) * 4);
    });
  }
  if (!split || corner > 0) {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    if (split) painter.setClipRegion(corners);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(path, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(imageRect.topLeft(), cut);
  }
  return Beautified{canvas, layout.scale};
}

}  // namespace pictrove::Beautifier
