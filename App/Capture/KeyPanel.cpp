/*
 * Draws a rounded panel and leaves the keyboard focus to its KeyFocus member, which is fed the
 * activation changes and reports back when the focus is lost.
 */
#include "App/Capture/KeyPanel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/RoundedWindowShape.h"

namespace pictrove {

KeyPanel::KeyPanel(int radius)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), radius_(radius), focus_(*this) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_QuitOnClose, false);
  // Looks up onResignKey only when the focus goes, so it can be set or replaced after
  // construction.
  focus_.onResign = [this] {
    if (onResignKey) onResignKey();
  };
}

void KeyPanel::present(OwnWindows& windows, std::uint32_t time) { focus_.present(windows, time); }

void KeyPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) focus_.activationChanged();
}

void KeyPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The shape depends on the size, so it is cut anew at each resize.
  RoundedWindowShape::apply(*this, radius_);
}

void KeyPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(MakerPalette::rule.current(), 1));
  painter.setBrush(MakerPalette::canvas.current());
  // The 1-pixel pen is centred on its path: inset by half a pixel, the border of a 100-pixel-wide
  // panel covers 0 to 1 and 99 to 100 instead of being half cut off.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace pictrove
