/*
 * Fills a fixed-size widget with one display's frozen image and gives subclasses a place to draw
 * on it. Painting goes from the still to the virtual drawOver(), so a tool adds its lines without
 * repainting the background. A right click, or a subclass calling finish(), ends the run by
 * handing onFinish a text or nothing.
 */
#include "App/Measure/MeasureOverlayView.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayDrawing.h"
#include "Core/Measure/RulerGeometry.h"

namespace pictrove {

MeasureOverlayView::MeasureOverlayView(FrozenDisplay frozen)
    : hintPill_(new GlassPill(QSize(12, 6), this)), frozen_(std::move(frozen)) {
  hintPill_->hide();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setFixedSize(int(std::lround(frozen_.display.frame.width())), int(std::lround(frozen_.display.frame.height())));
}

PixelPoint MeasureOverlayView::pixel(QPointF at) const {
  return RulerGeometry::pixel({at.x(), at.y()}, scale(),
                              {double(frozen_.pixels.width()), double(frozen_.pixels.height())});
}

void MeasureOverlayView::showHint(const QString& text, std::optional<QPointF> pointer) {
  QFont font = OverlayDrawing::font(13, QFont::Medium);
  QSize size = hintPill_->sizeFor(text, font);
  int top = 48;
  // The hint sits near the top until the pointer comes within 60 points of its lower edge, then
  // moves to the bottom. For a pill 30 high the limit is y = 138.
  if (pointer && pointer->y() < top + size.height() + 60) top = height() - 48 - size.height();
  hintPill_->show(text, font, QPoint(width() / 2 - size.width() / 2, top));
}

void MeasureOverlayView::strokeRuler(QPainter& painter, const QPainterPath& path) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // The wider translucent stroke goes first and leaves a dark edge around the accent line, so the
  // line stands out on light images too.
  painter.setPen(QPen(QColor(0, 0, 0, 102), 3));
  painter.drawPath(path);
  painter.setPen(QPen(OverlayDrawing::accent(), 1));
  painter.drawPath(path);
  painter.restore();
}

void MeasureOverlayView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRectF(rect()), frozen_.image);
  // Back to blending, or the translucent strokes of drawOver() would replace the still's pixels
  // instead of darkening them.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHint(QPainter::Antialiasing);
  drawOver(painter);
}

void MeasureOverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    finish(std::nullopt);
    return;
  }
  QWidget::mousePressEvent(event);
}

void MeasureOverlayView::finish(std::optional<std::string> text) {
  if (onFinish) onFinish(std::move(text));
}

}  // namespace pictrove
