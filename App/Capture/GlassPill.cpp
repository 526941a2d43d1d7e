/*
 * Sizes a badge to one line of text and paints it; sizeFor and paintEvent use the same padding and
 * font, which keeps the text within the plate.
 */
#include "App/Capture/GlassPill.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "App/Capture/OverlayDrawing.h"

namespace pictrove {

GlassPill::GlassPill(QSize padding, QWidget* parent) : QWidget(parent), padding_(padding) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

QSize GlassPill::sizeFor(const QString& text, const QFont& font) const {
  QSizeF measured = QFontMetricsF(font).size(Qt::TextSingleLine, text);
  // Rounding up keeps a fractional width from cutting off the text: 40.2 with a padding of 8 gives
  // 41 + 16 = 57.
  return {static_cast<int>(std::ceil(measured.width())) + 2 * padding_.width(),
          static_cast<int>(std::ceil(measured.height())) + 2 * padding_.height()};
}

void GlassPill::show(const QString& text, const QFont& font, QPoint origin) {
  text_ = text;
  font_ = font;
  setGeometry(QRect(origin, sizeFor(text, font)));
  update();
  QWidget::show();
}

void GlassPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor tint = OverlayDrawing::canvas();
  tint.setAlphaF(opaque_ ? 1.0f : 0.55f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  painter.drawRoundedRect(QRectF(rect()), 7, 7);
  painter.setFont(font_);
  painter.setPen(OverlayDrawing::ink());
  QFontMetricsF metrics(font_);
  // Text drawn at a point starts from its baseline, so the ascent is added to put its top at the
  // padding.
  painter.drawText(QPointF(padding_.width(), padding_.height() + metrics.ascent()), text_);
}

}  // namespace pictrove
