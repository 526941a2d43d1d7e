/*
 * Paints a document's items one after another onto a fresh bitmap holding a copy of the base, then
 * cuts out the crop if asked. Canvas keeps that bitmap by reference, so a redaction copies and
 * filters whatever the earlier items left there. Positions are taken as pixels of the base, while
 * line widths, font sizes and redaction strength are multiplied by the document's scale. Each
 * painter is gone before the next one opens, since Qt lets only one paint on an image at a time.
 */
#include "Imaging/AnnotationRenderer.h"

#include <cmath>

#include <QColorSpace>
#include <QColorTransform>
#include <QPainter>
#include <QPainterPath>

#include "Core/Annotation/AnnotationGeometry.h"
#include "Core/Annotation/AnnotationTextLayout.h"
#include "Imaging/AnnotationFont.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/PixelFilters.h"

namespace pictrove::AnnotationRenderer {

namespace {

QPointF qt(Point p) { return {p.x, p.y}; }
QRectF qt(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }

// Draws items onto one bitmap; colours, given in sRGB, are converted into
// the bitmap's colour space.
class Canvas {
 public:
  Canvas(QImage& bitmap, double scale) : bitmap_(bitmap), scale_(scale) {
    QColorSpace space = bitmap.colorSpace();
    // Without a valid colour space, or in sRGB itself, `toBitmap_` stays empty and `colour` passes
    // its values through as they are.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
      toBitmap_ = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(space);
  }

  QColor colour(AnnotationColor c, double alpha) const {
    auto [r, g, b] = components(c);
    QColor colour = QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                                     static_cast<float>(alpha));
    return toBitmap_ ? toBitmap_->map(colour) : colour;
  }

  void draw(const AnnotationItem& item) {
    // Redactions are taken out before a painter is opened here, because `redact` reads the bitmap
    // and opens a painter of its own.
    if (const auto* redaction = std::get_if<RedactionShape>(&item.shape)) {
      redact(redaction->rect, redaction->style);
      return;
    }
    QPainter painter(&bitmap_);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // A line width of 4 at scale 2 is drawn 8 pixels wide.
    const double w = item.style.lineWidth * scale_;
    const QColor c = colour(item.style.color, 1);
    std::visit([&](const auto& shape) { drawShape(painter, shape, item.style, w, c); }, item.shape);
  }

 private:
  void drawShape(QPainter& p, const ArrowShape& s, const AnnotationStyle&, double w, QColor c) {
    ArrowHead head = AnnotationGeometry::arrowHead(s.start, s.end, w);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    // The round cap reaches half the line width past the line's end, so the shaft runs to
    // `shaftEnd` and not to the tip, where the cap would stick out around the point.
    p.drawLine(qt(s.start), qt(head.shaftEnd));
    QPainterPath triangle;
    triangle.moveTo(qt(head.tip));
    triangle.lineTo(qt(head.left));
    triangle.lineTo(qt(head.right));
    triangle.closeSubpath();
    triangle.setFillRule(Qt::WindingFill);
    p.fillPath(triangle, c);
  }

  void drawShape(QPainter& p, const RectangleShape& s, const AnnotationStyle&, double w, QColor c) {
    // A filled rectangle covers exactly its rectangle, whereas an outline is centred on the edge:
    // 8 pixels wide, it reaches 4 pixels outside.
    if (s.filled) {
      p.fillRect(qt(s.rect), c);
      return;
    }
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(qt(s.rect));
  }

  void drawShape(QPainter& p, const TextShape& s, const AnnotationStyle&, double, QColor c) {
    const double size = s.fontSize * scale_;
    AnnotationTextLayout layout(s.string, size, measurer_);
    p.setFont(AnnotationFont::font(size));
    p.setPen(c);
    // drawText places the baseline, not the top, hence the ascent: with origin 100, ascent 19 and
    // line height 24, the baselines are at 119 and 143.
    for (std::size_t i = 0; i < layout.lines.size(); ++i)
      p.drawText(QPointF(s.origin.x, s.origin.y + layout.ascent + static_cast<double>(i) * layout.lineHeight),
                 QString::fromStdString(layout.lines[i]));
  }

  void drawShape(QPainter& p, const HighlightShape& s, const AnnotationStyle& style, double, QColor) {
    // Multiplying tints light pixels and leaves black ones black, so text under a highlight stays
    // readable.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(qt(s.rect), colour(style.color, 0.5));
  }

  // Does nothing, as `draw` has already handled redactions; std::visit still needs an overload for
  // this shape to compile.
  void drawShape(QPainter&, const RedactionShape&, const AnnotationStyle&, double, QColor) {}

  void drawShape(QPainter& p, const CounterShape& s, const AnnotationStyle& style, double, QColor c) {
    const double r = AnnotationGeometry::counterRadius(style.lineWidth) * scale_;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(qt(s.center), r, r);
    // The digits follow the circle: a radius of 20 pixels gives a font size of 22.
    const double size = r * 1.1;
    const std::string digits = std::to_string(s.number);
    AnnotationTextLayout layout(digits, size, measurer_);
    const double width = measurer_.lineWidth(layout.lines.front(), size);
    p.setFont(AnnotationFont::font(size));
    p.setPen(prefersDarkText(style.color) ? Qt::black : Qt::white);
    // Centred on the circle by the width and the capitals' height.
    p.drawText(QPointF(s.center.x - width / 2, s.center.y + AnnotationFont::capHeight(size) / 2),
               QString::fromStdString(layout.lines.front()));
  }

  // Replaces the region with a blurred or pixellated copy of what is drawn
  // there so far; mid-grey when no copy can be made. Never leaves the pixels
  // underneath visible.
  void redact(const Rect& rect, RedactionStyle style) {
    auto region = ImageCompositing::integralClip(rect, bitmap_.width(), bitmap_.height());
    if (!region) return;
    QImage patch = bitmap_.copy(*region);
    if (!patch.isNull()) {
      // At scale 2 the blur gets 28 and the blocks are 24 pixels; at scale 0.02 the block size
      // rounds to 0 and is raised to 1.
      if (style == RedactionStyle::blur)
        PixelFilters::blur(patch, scale_ * 14);
      else
        PixelFilters::pixelate(patch, std::max(1, static_cast<int>(std::lround(scale_ * 12))));
    }
    QPainter painter(&bitmap_);
    // Source mode replaces the pixels, alpha included. Blending a partly clear patch over them
    // would let the original show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (patch.isNull())
      painter.fillRect(*region, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    else
      painter.drawImage(region->topLeft(), patch);
  }

  QImage& bitmap_;
  double scale_;
  std::optional<QColorTransform> toBitmap_;
  AnnotationFont measurer_;
};

}  // namespace

std::optional<QImage> render(const AnnotationDocument& document, const QImage& base, bool cropped) {
  if (base.isNull()) return std::nullopt;
  QImage bitmap = ImageCompositing::newBitmap(base.width(), base.height(), base);
  if (bitmap.isNull()) return std::nullopt;
  // This has to come before any text is painted, since a painter sizes its font by the bitmap's
  // resolution. The answer isn't kept, because `base` still holds the old values for the reset
  // below.
  AnnotationFont::useAsDevice(bitmap);
  {
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, base);
  }
  Canvas canvas(bitmap, document.scale);
  for (const auto& item : document.items) canvas.draw(item);
  bitmap.setDotsPerMeterX(base.dotsPerMeterX());
  bitmap.setDotsPerMeterY(base.dotsPerMeterY());
  if (!cropped || !document.crop) return bitmap;
  // The crop comes last because items are placed in coordinates of the whole image.
  auto area = ImageCompositing::integralClip(*document.crop, bitmap.width(), bitmap.height());
  if (!area) return std::nullopt;
  return bitmap.copy(*area);
}

}  // namespace pictrove::AnnotationRenderer
