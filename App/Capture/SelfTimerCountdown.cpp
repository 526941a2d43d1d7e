/*
 * Shows a badge with one number after another and answers when they ran out or were cancelled.
 * run() takes the numbers; step() shows one per call and starts the one-second timer that calls it
 * again. cancel() sets a flag that the next step() turns into the answer. Neither the position nor
 * the flag is reset, so an instance serves one run.
 */
#include "App/Capture/SelfTimerCountdown.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Capture/OverlayDrawing.h"

namespace pictrove {

SelfTimerCountdown::SelfTimerCountdown(const QRect& frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus) {
  setWindowTitle(tr("Screenshot in"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(frame);
  setFixedSize(frame.size());
  // Without a compositor nothing shows through: the badge is cut to its shape.
  QPainterPath shape;
  // The same rounded square that paintEvent() draws: 132 less 16 is 116 a side, starting at 8.
  shape.addRoundedRect(QRectF(8, 8, side - 16, side - 16), 26, 26);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  second_.setSingleShot(true);
  second_.setInterval(1000);
  connect(&second_, &QTimer::timeout, this, [this] { step(); });
}

// Ticks 3, 2, 1 stay up a second each, so true comes after three seconds and the settle time;
// empty ticks go straight to the settle time.
void SelfTimerCountdown::run(std::vector<int> ticks, std::function<void(bool)> done) {
  ticks_ = std::move(ticks);
  done_ = std::move(done);
  show();
  raise();
  keyboard_.start();
  step();
}

void SelfTimerCountdown::step() {
  auto finish = [this](bool ranOut) {
    keyboard_.stop();
    hide();
    // Taken out first, so that it is called once; the delayed call below holds its own copy and
    // does not need the badge.
    auto done = std::move(done_);
    done_ = nullptr;
    if (!done) return;
    if (!ranOut) done(false);
    // Gone from the screen before the capture that follows.
    else QTimer::singleShot(settleMilliseconds, [done] { done(true); });
  };
  if (cancelled_) return finish(false);
  if (next_ >= ticks_.size()) return finish(true);
  value_ = ticks_[next_++];
  update();
  second_.start();
}

// The timer runs on, so the caller hears false when the current second is over, not from inside
// this call.
void SelfTimerCountdown::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  keyboard_.stop();
  hide();
}

void SelfTimerCountdown::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SelfTimerCountdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF badge(8, 8, side - 16, side - 16);
  QPainterPath shape;
  shape.addRoundedRect(badge, 26, 26);
  painter.fillPath(shape, OverlayDrawing::canvas());
  painter.setPen(QPen(OverlayDrawing::accent(), 2));
  painter.drawPath(shape);

  painter.setPen(OverlayDrawing::ink());
  QFont digits = OverlayDrawing::font(60, QFont::DemiBold);
  painter.setFont(digits);
  // Ends at 94, above the caption, whose rectangle ends at 110 in a badge that ends at 124.
  QRectF top = badge.adjusted(0, 8, 0, -30);
  painter.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, QString::number(value_));
  QColor caption = OverlayDrawing::ink();
  caption.setAlphaF(0.75f);
  painter.setPen(caption);
  painter.setFont(OverlayDrawing::font(11, QFont::Medium));
  painter.drawText(badge.adjusted(0, 0, 0, -14), Qt::AlignHCenter | Qt::AlignBottom, tr("Esc to cancel"));
}

}  // namespace pictrove
