/*
 * Draws the loupe: show stores the image and places the widget, and paintEvent lays a tinted rim,
 * the enlarged pixels and an outline of the middle cell over each other.
 */
#include "App/Capture/GlassMagnifier.h"

#include <QPainter>
#include <QPainterPath>

#include "App/Capture/OverlayDrawing.h"

namespace pictrove {

GlassMagnifier::GlassMagnifier(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void GlassMagnifier::show(const QImage& image, int cells, const QRect& lens) {
  image_ = image;
  cells_ = cells;
  setGeometry(lens.adjusted(-4, -4, 4, 4));
  update();
  QWidget::show();
}

void GlassMagnifier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor tint = OverlayDrawing::canvas();
  tint.setAlphaF(0.4f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  painter.drawRoundedRect(QRectF(rect()), 14, 14);
  if (image_.isNull()) return;

  // Takes off the 4 points that show added, so the image fills just the lens asked for.
  QRectF inner = QRectF(rect()).adjusted(4, 4, -4, -4);
  QPainterPath clip;
  clip.addRoundedRect(inner, 10, 10);
  painter.save();
  painter.setClipPath(clip);
  // Without smoothing, enlarged pixels keep their hard edges.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(inner, image_);
  painter.restore();

  // A lens 150 wide with 15 cells gets a 10-point square; below 2 cells the square is as wide as
  // the lens.
  double cell = cells_ >= 2 ? inner.width() / cells_ : inner.width();
  QPainterPath centre;
  centre.addRect(QRectF(inner.center().x() - cell / 2, inner.center().y() - cell / 2, cell, cell));
  OverlayDrawing::strokeHairline(painter, centre);
  painter.setPen(QPen(OverlayDrawing::accent(), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(clip);
}

}  // namespace pictrove
