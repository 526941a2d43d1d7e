#include "App/Capture/KeyPanel.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "App/Shell/MakerPalette.h"
#include "Platform/OwnWindows.h"

namespace pictrove {

namespace {
// The window manager may map the window after it is asked for the focus.
constexpr int activationRetryMilliseconds = 25;
constexpr int activationAttempts = 40;
}  // namespace

KeyPanel::KeyPanel(int radius)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), radius_(radius) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_QuitOnClose, false);
  activation_.setInterval(activationRetryMilliseconds);
  activation_.setSingleShot(true);
  connect(&activation_, &QTimer::timeout, this, [this] { activate(); });
}

void KeyPanel::present(OwnWindows& windows, std::uint32_t time) {
  windows_ = &windows;
  time_ = time;
  show();
  raise();
  activateWindow();
  attempts_ = 0;
  activate();
}

void KeyPanel::activate() {
  if (isActiveWindow() || !isVisible()) return;
  if (windows_ != nullptr && windowHandle() != nullptr) windows_->activate(*windowHandle(), time_);
  if (++attempts_ < activationAttempts) activation_.start();
}

void KeyPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    hadFocus_ = true;
    activation_.stop();
  } else if (hadFocus_ && isVisible() && onResignKey) {
    onResignKey();
  }
}

void KeyPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QBitmap mask(size());
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::color1);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(rect(), radius_, radius_);
  painter.end();
  setMask(mask);
}

void KeyPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(MakerPalette::rule.current(), 1));
  painter.setBrush(MakerPalette::canvas.current());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace pictrove
