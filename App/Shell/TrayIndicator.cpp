/*
 * Paints the recording state into a square image: a rounded plate, a symbol in the upper half and,
 * if the state has a text, that text below. All measures are fractions of the side, so one set of
 * drawing code serves every size. The icon is built by painting each size separately instead of
 * scaling one image, which lets line widths and the font adapt to small sizes.
 */
#include "App/Shell/TrayIndicator.h"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "App/Shell/MakerPalette.h"

namespace pictrove::TrayIndicator {

namespace {

const QColor plate(24, 28, 26, 230);
const QColor recordRed(255, 59, 48);
const QColor textColour(250, 250, 246);

// The largest bold font whose `text` fits in `box`.
QFont fitted(const QString& text, const QRectF& box) {
  QFont font;
  font.setBold(true);
  font.setStretch(QFont::SemiCondensed);
  // Starts at the height of the box and shrinks by whichever side is tighter. At side 22 the box
  // is about 20.2 by 9.2, so the size starts at 9; a text 30 wide scales it by 0.67, down to 6.
  // The scale is never above 1.
  font.setPixelSize(std::max(6, int(box.height())));
  QFontMetricsF metrics(font);
  // The bounds may be empty, so the divisions below use at least 1.
  QRectF bounds = metrics.tightBoundingRect(text);
  double scale = std::min({1.0, box.width() / std::max(1.0, bounds.width()),
                           box.height() / std::max(1.0, bounds.height())});
  font.setPixelSize(std::max(5, int(font.pixelSize() * scale)));
  return font;
}

void drawSymbol(QPainter& painter, const State& state, const QRectF& box) {
  const QPointF centre = box.center();
  // Half the shorter side of the box; the symbols are sized from it, so they keep their
  // proportions.
  const double r = std::min(box.width(), box.height()) / 2;
  painter.setPen(Qt::NoPen);
  switch (state.kind) {
    case Kind::recording:
      painter.setBrush(recordRed);
      painter.drawEllipse(centre, r * 0.8, r * 0.8);
      return;
    case Kind::paused: {
      painter.setBrush(MakerPalette::warning.resolved(true));
      const double w = r * 0.5, h = r * 1.6, gap = r * 0.35;
      painter.drawRoundedRect(QRectF(centre.x() - gap / 2 - w, centre.y() - h / 2, w, h), w / 4, w / 4);
      painter.drawRoundedRect(QRectF(centre.x() + gap / 2, centre.y() - h / 2, w, h), w / 4, w / 4);
      return;
    }
    case Kind::saving: {
      painter.setPen(QPen(textColour, std::max(1.2, r * 0.28), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(Qt::NoBrush);
      painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.8), QPointF(centre.x(), centre.y() + r * 0.7));
      QPainterPath head;
      head.moveTo(centre.x() - r * 0.6, centre.y() + r * 0.1);
      head.lineTo(centre.x(), centre.y() + r * 0.75);
      head.lineTo(centre.x() + r * 0.6, centre.y() + r * 0.1);
      painter.drawPath(head);
      return;
    }
    case Kind::compressing: {
      // The lower limit keeps the ring visible in the smallest icons, as it does for the arrow's
      // line above.
      const double width = std::max(1.2, r * 0.3);
      QRectF ring(centre.x() - r * 0.75, centre.y() - r * 0.75, r * 1.5, r * 1.5);
      painter.setBrush(Qt::NoBrush);
      QColor track = textColour;
      track.setAlphaF(0.3);
      painter.setPen(QPen(track, width));
      painter.drawEllipse(ring);
      painter.setPen(QPen(MakerPalette::accent.resolved(true), width, Qt::SolidLine, Qt::FlatCap));
      const double done = std::clamp(state.progress, 0.0, 1.0);
      // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
      // starts at the top, and the minus sign makes it run clockwise: a progress of 0.25 spans
      // -1440, a quarter turn.
      painter.drawArc(ring, 90 * 16, -int(done * 360 * 16));
      return;
    }
  }
}

}  // namespace

QImage image(const State& state, int side) {
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const double s = side;
  painter.setPen(Qt::NoPen);
  painter.setBrush(plate);
  painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
  drawSymbol(painter, state, QRectF(s * 0.2, s * 0.06, s * 0.6, s * 0.44));
  if (!state.text.isEmpty()) {
    QRectF box(s * 0.04, s * 0.54, s * 0.92, s * 0.42);
    painter.setFont(fitted(state.text, box));
    painter.setPen(textColour);
    painter.drawText(box, Qt::AlignCenter, state.text);
  }
  return out;
}

QIcon icon(const State& state) {
  QIcon made;
  for (int side : {16, 22, 24, 32, 48, 64}) made.addPixmap(QPixmap::fromImage(image(state, side)));
  return made;
}

}  // namespace pictrove::TrayIndicator
