#include "Imaging/Beautifier.h"

#include <cmath>

#include <QColorSpace>
#include <QLinearGradient>
#include <QPainterPath>

#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Beautify/BeautifyLayout.h"
#include "Imaging/ImageCompositing.h"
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
  PixelFilters::blur(mask, sigma);
  painter.save();
  painter.setOpacity(0.35);
  painter.drawImage(QPointF(area.left(), area.top() + radius / 3), mask);
  painter.restore();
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
  const QImage capture = withOpaqueAlpha(grabbed);
  BeautifyLayout layout({static_cast<double>(capture.width()), static_cast<double>(capture.height())}, scale, style);
  const int width = static_cast<int>(layout.canvas.width), height = static_cast<int>(layout.canvas.height);
  if (width <= 0 || height <= 0) return std::nullopt;
  QImage canvas(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (canvas.isNull()) return std::nullopt;
  canvas.setColorSpace(QColorSpace::SRgb);
  canvas.fill(opaqueFill ? Qt::white : Qt::transparent);

  const QRectF imageRect(layout.imageRect.minX(), layout.imageRect.minY(), layout.imageRect.width(),
                         layout.imageRect.height());
  const QPainterPath path = roundedPath(imageRect, layout.cornerRadius);
  {
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    drawBackground(style.background, wallpaper, QRectF(0, 0, width, height), painter);
    if (layout.shadowRadius > 0) drawShadow(painter, path, layout.shadowRadius, canvas.size());
  }

  // The capture cut along the rounded path; under it only white (with
  // `opaqueFill`) or nothing, never the background or the shadow.
  QImage cut = ImageCompositing::roundedCut(capture, imageRect.size().toSize(), layout.cornerRadius,
                                            opaqueFill ? QColor(Qt::white) : QColor(Qt::transparent));
  if (cut.isNull()) return std::nullopt;
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(path, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(imageRect.topLeft(), cut);
  }
  return Beautified{canvas, layout.scale};
}

}  // namespace pictrove::Beautifier
