/*
 * Paints a square grid of colours on a rounded glass plate and outlines the middle cell. show
 * stores the cells, places the widget and asks for a repaint; paintEvent then draws from the
 * stored fields alone, so a new picture takes another show.
 */
#include "App/Measure/ColorLoupe.h"

#include <QPainter>
#include <QPainterPath>

#include "App/Capture/OverlayDrawing.h"

namespace pictrove {

ColorLoupe::ColorLoupe(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void ColorLoupe::show(std::vector<std::optional<QColor>> cells, int side, const QRect& square) {
  cells_ = std::move(cells);
  side_ = side;
  setGeometry(square.adjusted(-4, -4, 4, 4));
  update();
  QWidget::show();
}

void ColorLoupe::paintEvent(QPaintEvent*) {
  // The cell loop indexes up to side_ * side_ - 1, so a list of another length paints nothing. A
  // side of 15 needs exactly 225 entries.
  if (side_ <= 0 || std::size_t(side_ * side_) != cells_.size()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath glass;
  glass.addRoundedRect(QRectF(rect()), 14, 14);
  QColor tint = OverlayDrawing::canvas();
  tint.setAlphaF(0.4f);
  painter.fillPath(glass, tint);

  QRectF grid = QRectF(rect()).adjusted(4, 4, -4, -4);
  // A square of 150 points makes a widget of 158; taking 4 off each edge gives 150 again, and 15
  // cells of 10 points.
  double cell = grid.width() / side_;
  QPainterPath rounded;
  rounded.addRoundedRect(grid, 10, 10);
  painter.save();
  painter.setClipPath(rounded);
  painter.fillRect(grid, Qt::black);
  // With smoothing on, cells whose edges fall between device pixels would blend at the seams.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int r = 0; r < side_; ++r)
    for (int k = 0; k < side_; ++k)
      if (const auto& color = cells_[std::size_t(r * side_ + k)])
        painter.fillRect(QRectF(grid.left() + k * cell, grid.top() + r * cell, cell, cell), *color);
  painter.setPen(QPen(QColor(0, 0, 0, 46), 0.5));
  for (int i = 1; i < side_; ++i) {
    painter.drawLine(QPointF(grid.left() + i * cell, grid.top()), QPointF(grid.left() + i * cell, grid.bottom()));
    painter.drawLine(QPointF(grid.left(), grid.top() + i * cell), QPointF(grid.right(), grid.top() + i * cell));
  }
  // Lifts the rounded clip, which would cut off the outer half of the border, and brings smoothing
  // back.
  painter.restore();
  QPainterPath centre;
  // Integer division gives 7 for a side of 15, which is the true middle with seven cells on either
  // side.
  centre.addRect(QRectF(grid.left() + (side_ / 2) * cell, grid.top() + (side_ / 2) * cell, cell, cell));
  OverlayDrawing::strokeHairline(painter, centre);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(OverlayDrawing::accent(), 2));
  painter.drawPath(rounded);
}

}  // namespace pictrove
