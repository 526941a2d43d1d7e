#pragma once
// The person's camera in a round or rounded-square bubble in a corner of
// what is recorded, mirrored, part of the video. A drag moves it within the
// recorded area; letting go snaps it into the nearest corner, which is saved.
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include "Platform/CameraFeed.h"
#include "App/Recording/RecordingTarget.h"
#include "Core/Base/ScreenCorner.h"
#include "Core/Recording/CameraBubbleSettings.h"

namespace pictrove {

class CameraBubble final : public QWidget {
 public:
  // `targetRect` is the recorded area in screen coordinates; `scale` the
  // display's.
  CameraBubble(const QRect& targetRect, double scale, CameraBubbleSettings settings,
               std::unique_ptr<CameraFeed> feed, std::function<void(ScreenCorner)> onCornerChange);
  ~CameraBubble() override;

  CameraFeed& feed() { return *feed_; }
  const CameraBubbleSettings& settings() const { return settings_; }
  // The window frame for a corner, in screen coordinates.
  QRect frameFor(ScreenCorner corner) const;
  // Skips the snapping animation.
  bool reduceMotion = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void cutToShape();
  void dragBy(QPoint delta);
  void drop();

  QRect target_;
  double scale_;
  CameraBubbleSettings settings_;
  std::unique_ptr<CameraFeed> feed_;
  std::function<void(ScreenCorner)> onCornerChange_;
  QImage picture_;
  std::optional<QPoint> lastMouse_;
  QPointer<QPropertyAnimation> snap_;
};

}  // namespace pictrove
