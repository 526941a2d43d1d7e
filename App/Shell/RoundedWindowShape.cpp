/*
 * Paints a filled rounded rectangle into a one-bit bitmap the size of the window and sets it as
 * the window's mask.
 */
#include "App/Shell/RoundedWindowShape.h"

#include <QBitmap>
#include <QPainter>
#include <QWidget>

namespace pictrove::RoundedWindowShape {

void apply(QWidget& window, int radius) {
  QBitmap mask(window.size());
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  // Each mask pixel is either in or out, so edges can't be smoothed.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::color1);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(window.rect(), radius, radius);
  painter.end();
  window.setMask(mask);
}

}  // namespace pictrove::RoundedWindowShape
