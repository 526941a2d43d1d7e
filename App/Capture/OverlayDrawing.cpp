/*
 * Gives the pickers their colours, label font and outlines, each outline drawn as a wide dark line
 * with a narrower bright one on top so that it shows on light and dark pictures alike.
 */
#include "App/Capture/OverlayDrawing.h"

#include <QApplication>
#include <QPainter>

#include "App/Shell/MakerPalette.h"

namespace pictrove::OverlayDrawing {

QColor ink() { return MakerPalette::ink.resolved(true); }
QColor accent() { return MakerPalette::accent.resolved(true); }
QColor canvas() { return MakerPalette::canvas.resolved(true); }

namespace {
void strokeTwice(QPainter& painter, const QPainterPath& path, double under, double over, const QColor& top) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // An alpha of 89 out of 255 is 35 %. With widths 3 and 1, one pixel of it stays visible on
  // either side.
  painter.setPen(QPen(QColor(0, 0, 0, 89), under));
  painter.drawPath(path);
  painter.setPen(QPen(top, over));
  painter.drawPath(path);
  painter.restore();
}
}  // namespace

void strokeHairline(QPainter& painter, const QPainterPath& path) { strokeTwice(painter, path, 3, 1, Qt::white); }

void strokeAccent(QPainter& painter, const QPainterPath& path) { strokeTwice(painter, path, 4, 2, accent()); }

QFont font(double size, QFont::Weight weight) {
  QFont f = QApplication::font();
  // Fractions are cut off, not rounded: 12.9 becomes 12.
  f.setPixelSize(static_cast<int>(size));
  f.setWeight(weight);
  return f;
}

}  // namespace pictrove::OverlayDrawing
