/*
 * Builds the annotation font and measures it on a shared one-pixel image, so that layout can be
 * worked out without the bitmap to be painted. The measurements match the painted text only if
 * that bitmap has the same resolution, so `useAsDevice` has to be called on it before a painter
 * sets the font.
 */
#include "Imaging/AnnotationFont.h"

#include <QFontMetricsF>

namespace pictrove {

namespace {

constexpr int dotsPerMeterAt72Dpi = 2835;  // the device reports 72 dpi

const QImage& referenceDevice() {
  // Made once, at the first measurement, and only read afterwards.
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
    return image;
  }();
  return device;
}

QFontMetricsF measured(double size) { return QFontMetricsF(AnnotationFont::font(size), &referenceDevice()); }

}  // namespace

QFont AnnotationFont::font(double size) {
  QFont font("DejaVu Sans");
  font.setBold(true);
  // Qt accepts only point sizes above zero, so zero or a negative size becomes 1.
  font.setPointSizeF(size > 0 ? size : 1);
  // Unhinted outlines keep fractional sizes and advances exact.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

double AnnotationFont::capHeight(double size) { return measured(size).capHeight(); }

QSize AnnotationFont::useAsDevice(QImage& image) {
  // The width holds the horizontal resolution and the height the vertical one, as
  // `restoreResolution` reads them.
  QSize before(image.dotsPerMeterX(), image.dotsPerMeterY());
  image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
  image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
  return before;
}

void AnnotationFont::restoreResolution(QImage& image, QSize dotsPerMeter) {
  image.setDotsPerMeterX(dotsPerMeter.width());
  image.setDotsPerMeterY(dotsPerMeter.height());
}

TextMeasurer::FontMetrics AnnotationFont::metrics(double fontSize) const {
  QFontMetricsF m = measured(fontSize);
  return {m.ascent(), m.descent(), m.leading()};
}

double AnnotationFont::lineWidth(std::string_view line, double fontSize) const {
  return measured(fontSize).horizontalAdvance(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

}  // namespace pictrove
