/*
 * Lets a person pick a window on one display by pointing at it, over a still of the screen when
 * there is one. Mouse moves only report the window found through onHover; the highlight changes in
 * setHighlighted(), which repaints and moves the label. Picks and cancels leave through onPick and
 * onCancel. Hit tests run in Quartz coordinates, while drawing converts the window's frame to the
 * view's own.
 */
#include "App/Capture/WindowOverlayView.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayDrawing.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/WindowHitTest.h"

namespace pictrove {

WindowOverlayView::WindowOverlayView(const DisplayInfo& display, std::optional<QImage> still,
                                     std::vector<WindowCandidate> candidates, double primaryHeight,
                                     std::int32_t ownPID)
    : display_(display),
      still_(std::move(still)),
      candidates_(std::move(candidates)),
      primaryHeight_(primaryHeight),
      ownPID_(ownPID) {
  // Moves must arrive with no button held, or hovering would report nothing.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  label_ = new GlassPill({8, 4}, this);
}

// Joins app name and title, leaving out what is missing, and gives the size in whole pixels, cut
// rather than rounded: 333 points at scale 1.5 are 499.5 and show as 499.
QString WindowOverlayView::labelText(const WindowCandidate& window, double scale) {
  QStringList parts;
  if (window.appName && !window.appName->empty()) parts << QString::fromStdString(*window.appName);
  if (window.title && !window.title->empty()) parts << QString::fromStdString(*window.title);
  QString name = parts.join(QStringLiteral(": "));
  QString size = QStringLiteral("%1 \u00D7 %2")
                     .arg(static_cast<long long>(std::trunc(window.frame.width() * scale)))
                     .arg(static_cast<long long>(std::trunc(window.frame.height() * scale)));
  return name.isEmpty() ? size : name + QStringLiteral("   ") + size;
}

QRectF WindowOverlayView::localFrame(const WindowCandidate& window) const {
  Rect r = CaptureGeometry::local(window.frame, display_, primaryHeight_);
  return {r.minX(), r.minY(), r.width(), r.height()};
}

std::optional<WindowCandidate> WindowOverlayView::windowAt(QPointF local) const {
  // View point to Quartz: the display's Quartz origin plus the local offset.
  Rect quartz = CaptureGeometry::flip(display_.frame, primaryHeight_);
  // On a display whose Quartz origin is (1920, 0), the view point (100, 50) becomes (2020, 50).
  Point at{quartz.minX() + local.x(), quartz.minY() + local.y()};
  return WindowHitTest::topmost(at, candidates_, ownPID_);
}

void WindowOverlayView::setHighlighted(const std::optional<WindowCandidate>& window) {
  // The same window again costs no repaint.
  if (window == highlighted_) return;
  highlighted_ = window;
  update();
  updateLabel();
}

void WindowOverlayView::updateLabel() {
  if (!highlighted_) {
    label_->hide();
    return;
  }
  QRectF frame = localFrame(*highlighted_);
  QRectF bounds(rect());
  // The highlighted window may lie wholly on another display, which leaves nothing to label here.
  if (!frame.intersects(bounds)) {
    label_->hide();
    return;
  }
  QString text = labelText(*highlighted_, display_.scale);
  QFont font = OverlayDrawing::font(12, QFont::Medium);
  QSize size = label_->sizeFor(text, font);
  double x = frame.center().x() - size.width() / 2.0, y = frame.center().y() - size.height() / 2.0;
  // Keeps the centred label 4 inside the view. In a view 1000 wide, a label of 200 centred at 30
  // moves from -70 to 4, and one centred at 980 from 880 to 796. The right and bottom limits come
  // last, so they win when a label is too large for both.
  x = std::max(x, 4.0);
  y = std::max(y, 4.0);
  x = std::min(x, bounds.width() - 4 - size.width());
  y = std::min(y, bounds.height() - 4 - size.height());
  label_->show(text, font, QPoint(int(std::floor(x)), int(std::floor(y))));
}

void WindowOverlayView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // X11 draws no translucent windows without a compositor: the picker shows
  // the screen as it was when the pick began.
  if (still_) painter.drawImage(QRectF(rect()), *still_);
  if (!highlighted_) {
    // With nothing highlighted the whole view is dimmed slightly: an alpha of 20 in 255 is about 8
    // percent black.
    painter.fillRect(rect(), QColor(0, 0, 0, 20));
    return;
  }
  QRectF frame = localFrame(*highlighted_);
  if (!frame.intersects(QRectF(rect()))) return;
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = OverlayDrawing::accent();
  fill.setAlphaF(0.25f);
  QPainterPath area;
  area.addRoundedRect(frame, 8, 8);
  painter.fillPath(area, fill);
  QPainterPath outline;
  outline.addRoundedRect(frame.adjusted(2, 2, -2, -2), 8, 8);
  OverlayDrawing::strokeAccent(painter, outline);
}

void WindowOverlayView::mouseMoveEvent(QMouseEvent* event) {
  if (onHover) onHover(windowAt(event->position()));
}

// A left press looks the window up at its own point instead of using highlighted_, so it does not
// depend on an earlier hover.
void WindowOverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (onCancel) onCancel();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // A click on the bare desktop keeps the pick going.
  if (auto window = windowAt(event->position()); window && onPick) onPick(*window);
}

void WindowOverlayView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onCancel) onCancel();
    return;
  }
  // Return or Space takes the highlighted window, as a click on it does.
  const int key = event->key();
  // Without a highlight these keys go on to QWidget, as other keys do.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && highlighted_ && onPick) {
    onPick(*highlighted_);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace pictrove
