/*
 * Animates an image across the screen in a throwaway window of its own. The window starts at the
 * first rectangle, a geometry animation moves and resizes it, and painting scales the image to
 * whatever size the window has by then. The end of the animation reports the landing and disposes
 * of the window, so the caller has nothing to keep or free.
 */
#include "App/Notch/ThumbnailFlight.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QWidget>

namespace pictrove::ThumbnailFlight {

namespace {

constexpr int flightMilliseconds = 380;

class FlyingThumbnail final : public QWidget {
 public:
  explicit FlyingThumbnail(QImage image)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput),
        image_(std::move(image)) {
    setWindowTitle(QStringLiteral("Pictrove Flight"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Letter-boxed, never distorted.
    QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    // Centres the fitted image: 400 by 200 in a window of 100 by 100 becomes 100 by 50, at x 0 and
    // y 25. The rounded corners follow this box, not the window.
    QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    painter.setClipPath(clip);
    painter.drawImage(box, image_);
  }

 private:
  QImage image_;
};

}  // namespace

void fly(const QImage& image, const QRect& from, const QRect& to, std::function<void()> landed) {
  auto* window = new FlyingThumbnail(image);
  window->setGeometry(from);
  window->show();
  window->raise();
  auto* move = new QPropertyAnimation(window, "geometry", window);
  move->setDuration(flightMilliseconds);
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.3, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
  move->setEasingCurve(curve);
  move->setStartValue(from);
  move->setEndValue(to);
  QObject::connect(move, &QPropertyAnimation::finished, window, [window, landed = std::move(landed)] {
    if (landed) landed();
    window->hide();
    // Deferred, because this runs inside a signal of the animation, which is the window's child
    // and would be destroyed along with it.
    window->deleteLater();
  });
  move->start();
}

}  // namespace pictrove::ThumbnailFlight
