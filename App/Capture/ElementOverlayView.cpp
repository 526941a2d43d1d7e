/*
 * Covers one display while the person picks an element: it draws the current highlight with its
 * label and passes pointer, wheel and key input to callbacks. It chooses no element itself;
 * whoever owns it answers onMove or onScroll by calling setHighlight. Frames come in and points go
 * out in global top-left coordinates, converted here to and from the widget's own.
 */
#include "App/Capture/ElementOverlayView.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayDrawing.h"
#include "Core/Capture/CaptureGeometry.h"

namespace pictrove {

ElementOverlayView::ElementOverlayView(const DisplayInfo& display, std::optional<QImage> still,
                                       double primaryHeight, const QString& hint)
    : display_(display), still_(std::move(still)), primaryHeight_(primaryHeight), hintText_(hint) {
  // Without tracking, Qt reports moves only while a button is held, and the highlight could not
  // follow a hovering pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  label_ = new GlassPill({8, 4}, this);
  hint_ = new GlassPill({12, 6}, this);
  label_->hide();
  hint_->hide();
  resize(int(display.frame.width()), int(display.frame.height()));
}

void ElementOverlayView::showEvent(QShowEvent*) {
  QFont font = OverlayDrawing::font(12, QFont::Medium);
  QSize size = hint_->sizeFor(hintText_, font);
  hint_->show(hintText_, font, QPoint((width() - size.width()) / 2, 44));
  updateLabel();
}

// Flipping the display's frame gives its top-left corner in global coordinates, to which the local
// offset is added: with that corner at (1920, 0), a local (10, 20) becomes (1930, 20).
Point ElementOverlayView::quartz(QPointF local) const {
  Rect origin = CaptureGeometry::flip(display_.frame, primaryHeight_);
  return {origin.minX() + local.x(), origin.minY() + local.y()};
}

QRectF ElementOverlayView::localFrame(const Rect& quartzFrame) const {
  Rect r = CaptureGeometry::local(quartzFrame, display_, primaryHeight_);
  return {r.minX(), r.minY(), r.width(), r.height()};
}

// An unchanged highlight stops here, so moving within one element costs no repaint.
void ElementOverlayView::setHighlight(const std::optional<Highlight>& highlight) {
  if (highlight == highlight_) return;
  highlight_ = highlight;
  update();
  updateLabel();
}

void ElementOverlayView::updateLabel() {
  QRectF bounds(rect());
  QRectF frame = highlight_ ? localFrame(highlight_->frame) : QRectF();
  if (!highlight_ || !frame.intersects(bounds)) {
    label_->hide();
    return;
  }
  Rect local(frame.x(), frame.y(), frame.width(), frame.height());
  QString text = highlight_->title + QStringLiteral("   ") +
                 QString::fromStdString(CaptureGeometry::dimensionLabel(local, display_.scale));
  QFont font = OverlayDrawing::font(12, QFont::Medium);
  QSize size = label_->sizeFor(text, font);
  // The label goes 6 above the frame, or just inside its top edge when there is no room: with a
  // label 24 high and a frame top at 20, y would be -10, so it becomes 26.
  double x = frame.left(), y = frame.top() - size.height() - 6;
  if (y < bounds.top() + 4) y = frame.top() + 6;
  // The right limit is applied last, so a label wider than the view loses its left end.
  x = std::min(std::max(x, bounds.left() + 4), bounds.right() - size.width() - 4);
  y = std::min(std::max(y, bounds.top() + 4), bounds.bottom() - size.height() - 4);
  label_->show(text, font, QPoint(int(std::floor(x)), int(std::floor(y))));
}

void ElementOverlayView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Without a compositing manager nothing shows through: the screen as it
  // was when the pick began lies beneath.
  if (still_) painter.drawImage(QRectF(rect()), *still_);
  if (!highlight_) {
    painter.fillRect(rect(), QColor(0, 0, 0, 20));
    return;
  }
  QRectF frame = localFrame(highlight_->frame);
  // A highlight on another display leaves this one undimmed.
  if (!frame.intersects(QRectF(rect()))) return;
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = OverlayDrawing::accent();
  fill.setAlphaF(0.22f);
  QPainterPath area;
  area.addRoundedRect(frame, 4, 4);
  painter.fillPath(area, fill);
  QPainterPath outline;
  outline.addRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
  OverlayDrawing::strokeAccent(painter, outline);
}

void ElementOverlayView::mouseMoveEvent(QMouseEvent* event) {
  if (onMove) onMove(quartz(event->position()));
}

void ElementOverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (onCancel) onCancel();
  } else if (event->button() == Qt::LeftButton) {
    if (onPick) onPick(quartz(event->position()));
  }
}

void ElementOverlayView::wheelEvent(QWheelEvent* event) {
  if (!onScroll) return;
  // The flag tells the receiver the unit: pixels when true, otherwise Qt's eighths of a degree.
  if (!event->pixelDelta().isNull()) onScroll(event->pixelDelta().y(), true);
  else onScroll(event->angleDelta().y(), false);
}

void ElementOverlayView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Alt && onOption) {
    onOption(true);
    return;
  }
  // A key that onKey doesn't claim goes on to Qt's default handling.
  if (onKey && onKey(event->key())) return;
  QWidget::keyPressEvent(event);
}

void ElementOverlayView::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Alt && onOption) {
    onOption(false);
    return;
  }
  QWidget::keyReleaseEvent(event);
}

}  // namespace pictrove
