/*
 * Shows the live camera picture in a frameless window on top of the recorded area, resting in one
 * of its corners. The feed's callback stores the latest frame and asks for a repaint, and
 * paintEvent hands that picture to paintCameraBubble. A left press starts a drag, moves shift the
 * window inside the recorded area, and the release picks the nearest corner, brings the window
 * there and reports it. The feed must not be null, since the constructor and destructor both use
 * it unchecked.
 */
#include "App/Recording/CameraBubble.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Recording/CameraStamp.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Recording/CameraBubbleLayout.h"

namespace pictrove {

namespace {

constexpr int border = 3;


}  // namespace

CameraBubble::CameraBubble(const QRect& targetRect, double scale, CameraBubbleSettings settings,
                           std::unique_ptr<CameraFeed> feed, std::function<void(ScreenCorner)> onCornerChange)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      target_(targetRect),
      scale_(scale),
      settings_(std::move(settings)),
      feed_(std::move(feed)),
      onCornerChange_(std::move(onCornerChange)) {
  setWindowTitle(QStringLiteral("Pictrove Camera"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setProperty("pictroveShowsWhileRecording", true);
  setToolTip(tr("Drag to another corner"));
  setAccessibleName(tr("Camera"));
  setCursor(Qt::OpenHandCursor);
  setGeometry(frameFor(settings_.corner));
  // A hidden window gets its resize event no sooner than it is shown, so the first mask is cut by
  // hand.
  cutToShape();
  feed_->onFrame = [this](const QImage& image) {
    picture_ = image;
    update();
  };
}

CameraBubble::~CameraBubble() {
  // The callback captures this bubble, so it is cleared before stopping: a frame delivered during
  // the stop must not reach a window being destroyed.
  feed_->onFrame = nullptr;
  feed_->stop();
}

QRect CameraBubble::frameFor(ScreenCorner corner) const {
  // The layout works in an area that starts at 0,0, and the target's origin is added afterwards.
  // With a target at x 1920, a local x of 1000.4 rounds to 1000 and gives 2920.
  Rect local = CameraBubbleLayout::frame(corner, settings_.size,
                                         Rect(0, 0, target_.width(), target_.height()), scale_);
  return QRect(target_.x() + static_cast<int>(std::lround(local.minX())),
               target_.y() + static_cast<int>(std::lround(local.minY())),
               static_cast<int>(std::lround(local.size.width)), static_cast<int>(std::lround(local.size.height)));
}

void CameraBubble::resizeEvent(QResizeEvent*) { cutToShape(); }

void CameraBubble::cutToShape() {
  // Without a compositor nothing is see-through: the window is cut to the shape.
  const double radius = CameraBubbleLayout::cornerRadius(settings_.shape, std::min(width(), height()));
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius, radius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CameraBubble::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCameraBubble(painter, QRectF(rect()), settings_.shape, picture_, MakerPalette::ink.current(),
                    MakerPalette::paper.current(), border);
}

void CameraBubble::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A snap still running would go on setting the geometry and pull the window away from the
  // pointer.
  if (snap_) snap_->stop();
  lastMouse_ = event->globalPosition().toPoint();
  setCursor(Qt::ClosedHandCursor);
}

void CameraBubble::mouseMoveEvent(QMouseEvent* event) {
  // lastMouse_ holds a value just while a left-button drag is on, so it doubles as the drag flag.
  if (!lastMouse_) return;
  const QPoint now = event->globalPosition().toPoint();
  dragBy(now - *lastMouse_);
  lastMouse_ = now;
}

void CameraBubble::mouseReleaseEvent(QMouseEvent* event) {
  if (!lastMouse_ || event->button() != Qt::LeftButton) return;
  lastMouse_.reset();
  setCursor(Qt::OpenHandCursor);
  drop();
}

void CameraBubble::dragBy(QPoint delta) {
  // Never outside what is recorded.
  QRect moved = geometry().translated(delta);
  // QRect::right() is left + width - 1, hence the + 1: a 200 wide bubble in a 1920 wide target at
  // 0 gets a largest left of 1720. The inner max keeps the upper bound from falling below the
  // lower one, which std::clamp forbids, when the bubble is larger than the target.
  moved.moveLeft(std::clamp(moved.left(), target_.left(), std::max(target_.left(), target_.right() + 1 - width())));
  moved.moveTop(std::clamp(moved.top(), target_.top(), std::max(target_.top(), target_.bottom() + 1 - height())));
  move(moved.topLeft());
  repaint();
}

void CameraBubble::drop() {
  const QPointF centre = QRectF(geometry()).center() - QPointF(target_.topLeft());
  const ScreenCorner corner = CameraBubbleLayout::nearestCorner(
      Point(centre.x(), centre.y()), Rect(0, 0, target_.width(), target_.height()));
  settings_.corner = corner;
  const QRect frame = frameFor(corner);
  if (reduceMotion) {
    setGeometry(frame);
  } else {
    if (snap_) snap_->stop();
    // With no start value set, the animation begins from where the drag left the window. The
    // corner is reported below without waiting for it to end.
    snap_ = new QPropertyAnimation(this, "geometry", this);
    snap_->setDuration(200);
    snap_->setEndValue(frame);
    snap_->start(QAbstractAnimation::DeleteWhenStopped);
  }
  if (onCornerChange_) onCornerChange_(corner);
}

}  // namespace pictrove
