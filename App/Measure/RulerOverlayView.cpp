/*
 * Turns pointer movement into a measurement and draws it over the still. Without a drag, hover()
 * finds the spans around the pixel under the pointer; during one, the session builds a box from
 * the press and drag points. Both paths end in refresh(), which places the pills and schedules the
 * repaint that calls drawOver(). A box in the session takes precedence over the hover spans in the
 * pills and in the drawing alike, so the two must test it in the same order.
 */
#include "App/Measure/RulerOverlayView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayDrawing.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Measure/EdgeFinder.h"
#include "Core/Measure/RulerGeometry.h"
#include "Core/Measure/RulerMeasurement.h"

namespace pictrove {

namespace {

QFont labelFont() {
  QFont font = OverlayDrawing::font(12, QFont::Medium);
  font.setStyleHint(QFont::Monospace);
  return font;
}

QRectF qRect(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }

}  // namespace

RulerOverlayView::RulerOverlayView(FrozenDisplay frozen, MeasureUnit unit)
    : MeasureOverlayView(std::move(frozen)),
      unit_(unit),
      session_(MeasureOverlayView::frozen().display.scale,
               {double(MeasureOverlayView::frozen().pixels.width()), double(MeasureOverlayView::frozen().pixels.height())}),
      sizePill_(new GlassPill(QSize(8, 4), this)) {
  sizePill_->hide();
  // The size pill is created later and would otherwise be stacked above the hint.
  hintPill_->raise();
}

void RulerOverlayView::hover(QPointF at) {
  pointer_ = at;
  // The spans stay as they were during a drag; only the pointer position moves on.
  if (!session_.isDragging) {
    hoverPixel_ = pixel(at);
    spans_ = EdgeFinder::spans(frozen().pixels, *hoverPixel_, 16);
    // A scale below 1 is counted as 1 here, as it is for the label in refresh().
    session_.hover = RulerMeasurement(spans_->width(), spans_->height(), std::max(scale(), 1.0));
  }
  refresh();
}

QString RulerOverlayView::sizeLabel() const { return sizePill_->isVisible() ? sizePill_->text() : QString(); }

void RulerOverlayView::refresh() {
  update();
  QFont font = labelFont();
  Rect bounds{0, 0, double(width()), double(height())};
  // With a box the size label is placed from the box's rectangle, and the hint is hidden for as
  // long as the box exists.
  if (auto box = session_.box) {
    Rect points = RulerGeometry::localRect(*box, scale());
    QString text = QString::fromStdString(session_.boxMeasurement()->label());
    QSize size = sizePill_->sizeFor(text, font);
    Point origin = CaptureGeometry::labelOrigin(points, {double(size.width()), double(size.height())}, 8, bounds);
    sizePill_->show(text, font, QPoint(int(std::lround(origin.x)), int(std::lround(origin.y))));
    hintPill_->hide();
    return;
  }
  if (pointer_ && spans_) {
    QString text = QString::fromStdString(RulerMeasurement(*spans_, std::max(scale(), 1.0)).label());
    QSize size = sizePill_->sizeFor(text, font);
    Rect frame = CaptureGeometry::magnifierFrame({pointer_->x(), pointer_->y()},
                                                 {double(size.width()), double(size.height())}, 14, bounds);
    sizePill_->show(text, font, QPoint(int(std::lround(frame.minX())), int(std::lround(frame.minY()))));
  } else {
    sizePill_->hide();
  }
  // Logical pixels are pixels where the display isn't scaled.
  showHint(unit_ == MeasureUnit::pixels || scale() <= 1
               ? tr("Point at anything to measure it. Drag for a box, Shift for a line. Ctrl+C copies W \u00D7 H in "
                    "pixels. Esc closes.")
               : tr("Point at anything to measure it. Drag for a box, Shift for a line. Ctrl+C copies W \u00D7 H in "
                    "logical pixels. Esc closes."),
           pointer_);
}

void RulerOverlayView::mouseMoveEvent(QMouseEvent* event) {
  if (session_.isDragging) {
    pointer_ = event->position();
    session_.dragged({pointer_->x(), pointer_->y()}, event->modifiers().testFlag(Qt::ShiftModifier));
    refresh();
    return;
  }
  hover(event->position());
}

void RulerOverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    MeasureOverlayView::mousePressEvent(event);
    return;
  }
  pointer_ = event->position();
  session_.pressed({pointer_->x(), pointer_->y()});
  refresh();
}

void RulerOverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The drag has to end before hover() runs, since hover() looks for new spans only when the
  // session isn't dragging.
  session_.released();
  hover(event->position());
}

void RulerOverlayView::leaveEvent(QEvent*) {
  // hoverPixel_ may keep its old value, because drawOver() also needs the pointer and the spans
  // before it draws the cross.
  pointer_.reset();
  spans_.reset();
  refresh();
}

void RulerOverlayView::modifiersChanged(Qt::KeyboardModifiers modifiers) {
  if (!session_.isDragging || !pointer_) return;
  // Repeats the last drag point with the new Shift state, so the box turns into a line, or back,
  // without the pointer having to move.
  session_.dragged({pointer_->x(), pointer_->y()}, modifiers.testFlag(Qt::ShiftModifier));
  refresh();
}

bool RulerOverlayView::handleKey(const QKeyEvent& event) {
  // The keypad flag is ignored, but other extra modifiers are not: Ctrl+Shift+C is left unhandled.
  Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (event.key() != Qt::Key_C || modifiers != Qt::ControlModifier) return false;
  std::optional<RulerMeasurement> measurement = session_.lastMeasurement();
  // With nothing measured the key still counts as handled; it beeps and the run goes on. Otherwise
  // finish() ends the run with the text in the chosen unit.
  if (!measurement) QApplication::beep();
  else finish(measurement->copyText(unit_));
  return true;
}

void RulerOverlayView::drawLine(QPainter& painter, QPointF from, QPointF to) {
  QPainterPath path;
  path.moveTo(from);
  path.lineTo(to);
  // End ticks stand across the line. From (10, 20) to (110, 20) the height 0 is no more than the
  // width 100, so each end gets a vertical tick from y 15 to 25. A single point also gets vertical
  // ticks.
  bool verticalTicks = std::abs(to.y() - from.y()) <= std::abs(to.x() - from.x());
  for (QPointF end : {from, to}) {
    if (verticalTicks) {
      path.moveTo(end.x(), end.y() - 5);
      path.lineTo(end.x(), end.y() + 5);
    } else {
      path.moveTo(end.x() - 5, end.y());
      path.lineTo(end.x() + 5, end.y());
    }
  }
  strokeRuler(painter, path);
}

void RulerOverlayView::drawOver(QPainter& painter) {
  if (auto box = session_.box) {
    QRectF r = qRect(RulerGeometry::localRect(*box, scale()));
    // A box with no width or no height can't be inset by half a point on each side without turning
    // inside out, so it is drawn as a line with ticks.
    if (r.width() != 0 && r.height() != 0) {
      QPainterPath path;
      // The half-point inset keeps the accent line inside the measured area: for a box from 0 to
      // 100 the line is centred on 0.5 and 99.5 and covers exactly 0 to 100.
      path.addRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
      strokeRuler(painter, path);
    } else {
      drawLine(painter, r.topLeft(), r.bottomRight());
    }
    return;
  }
  if (!pointer_ || !spans_ || !hoverPixel_) return;
  QRectF r = qRect(RulerGeometry::localRect(spans_->pixelRect(*hoverPixel_), scale()));
  // Half a pixel is added so the lines cross at the pixel's centre: pixel 101 at scale 2 gives
  // 50.75 points.
  double cx = (hoverPixel_->x + 0.5) / scale(), cy = (hoverPixel_->y + 0.5) / scale();
  drawLine(painter, {r.left(), cy}, {r.right(), cy});
  drawLine(painter, {cx, r.top()}, {cx, r.bottom()});
}

}  // namespace pictrove
