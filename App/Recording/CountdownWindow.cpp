/*
 * Counts down in a small box at the centre of the target. run stores the numbers, claims Escape
 * and calls step, which shows one number and starts a one-second timer that leads to the next
 * step. cancel hides the box and sets a flag for the next step to read, so the answer comes from
 * step in either case. The position and the flag are not reset, so one window serves one run.
 */
#include "App/Recording/CountdownWindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Capture/HotkeyCenter.h"
#include "App/Capture/OverlayDrawing.h"

namespace pictrove {

namespace {
constexpr std::uint32_t escapeKeyCode = 53;
}

CountdownWindow::CountdownWindow(const QRect& target, HotkeyCenter& hotkeys)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      hotkeys_(hotkeys) {
  setWindowTitle(tr("Recording starts in"));
  setAccessibleName(tr("Recording starts in"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Part of the recording's stage: it shows while our other windows are hidden.
  setProperty("pictroveShowsWhileRecording", true);
  setGeometry(target.center().x() - boxWidth / 2, target.center().y() - boxHeight / 2, boxWidth, boxHeight);
  // Without a compositor nothing shows through: the window is cut to its box.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, boxWidth, boxHeight), 22, 22);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  second_.setSingleShot(true);
  second_.setInterval(1000);
  connect(&second_, &QTimer::timeout, this, [this] { step(); });
}

CountdownWindow::~CountdownWindow() {
  // A callback still held means the run hasn't answered and the Escape hotkey still points at this
  // window.
  if (done_) hotkeys_.setTransient(std::nullopt, nullptr);
}

void CountdownWindow::run(std::vector<std::int64_t> ticks, std::function<void(bool)> done) {
  ticks_ = std::move(ticks);
  done_ = std::move(done);
  hotkeys_.setTransient(Hotkey{escapeKeyCode, {}}, [this] { cancel(); });
  if (takesKeyboard) {
    // Changing a window flag hides the widget, so this has to come before show().
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  show();
  raise();
  if (takesKeyboard) activateWindow();
  step();
}

void CountdownWindow::finish(bool ranOut) {
  hotkeys_.setTransient(std::nullopt, nullptr);
  hide();
  // The callback is taken out of the member before it is called, so a window destroyed because of
  // the answer doesn't release the hotkey a second time.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(ranOut);
}

void CountdownWindow::step() {
  if (cancelled_) return finish(false);
  // Ticks of 3, 2, 1 appear at 0, 1 and 2 seconds, and the fourth step answers true at about 3
  // seconds. An empty list answers true from within run.
  if (next_ >= ticks_.size()) return finish(true);
  value_ = ticks_[next_++];
  setAccessibleDescription(QString::number(value_));
  update();
  second_.start();
}

void CountdownWindow::cancel() {
  if (cancelled_) return;
  // The timer is left running, because its timeout brings the step that answers false.
  cancelled_ = true;
  hide();
}

void CountdownWindow::keyPressEvent(QKeyEvent* event) {
  // This serves the case where the box has the keyboard; the hotkey set in run leads to the same
  // cancel.
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CountdownWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The outline is 2 wide and centred on this path, so an inset of 1 keeps all of it inside the
  // window.
  QRectF box(1, 1, boxWidth - 2, boxHeight - 2);
  QPainterPath shape;
  shape.addRoundedRect(box, 22, 22);
  painter.fillPath(shape, OverlayDrawing::canvas());
  painter.setPen(QPen(OverlayDrawing::accent(), 2));
  painter.drawPath(shape);
  painter.setPen(OverlayDrawing::ink());
  painter.setFont(OverlayDrawing::font(64, QFont::DemiBold));
  painter.drawText(QRectF(0, 24, boxWidth, 100), Qt::AlignCenter, QString::number(value_));
  QColor hint = OverlayDrawing::ink();
  hint.setAlphaF(0.7f);
  painter.setPen(hint);
  painter.setFont(OverlayDrawing::font(12, QFont::Medium));
  painter.drawText(QRectF(0, boxHeight - 34, boxWidth, 18), Qt::AlignCenter, tr("Esc to cancel"));
}

}  // namespace pictrove
