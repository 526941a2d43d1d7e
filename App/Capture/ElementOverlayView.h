#pragma once
#include <functional>
#include <optional>

#include <QImage>
#include <QWidget>

#include "Core/Base/Geometry.h"
#include "Core/Capture/DisplayInfo.h"

namespace pictrove {

class GlassPill;

// One display's face of the element picker: the hint at the top, and the
// part under the pointer tinted and labelled with its name and size. Points
// it reports are in Quartz points.
class ElementOverlayView final : public QWidget {
 public:
  struct Highlight {
    Rect frame;  // Quartz points
    QString title;
    friend bool operator==(const Highlight&, const Highlight&) = default;
  };

  // `still` is the screen to draw under the overlay where nothing composites.
  ElementOverlayView(const DisplayInfo& display, std::optional<QImage> still, double primaryHeight,
                     const QString& hint);

  std::function<void(Point)> onMove;
  std::function<void(Point)> onPick;
  std::function<void()> onCancel;
  // The vertical delta and whether it is precise (a touchpad's pixels).
  std::function<void(double, bool)> onScroll;
  // A key the view doesn't handle itself; true when the picker took it.
  std::function<bool(int key)> onKey;
  std::function<void(bool)> onOption;

  void setHighlight(const std::optional<Highlight>& highlight);
  const std::optional<Highlight>& highlight() const { return highlight_; }
  const GlassPill& label() const { return *label_; }
  const GlassPill& hint() const { return *hint_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  Point quartz(QPointF local) const;
  QRectF localFrame(const Rect& quartzFrame) const;
  void updateLabel();

  DisplayInfo display_;
  std::optional<QImage> still_;
  double primaryHeight_;
  QString hintText_;
  std::optional<Highlight> highlight_;
  GlassPill* label_;
  GlassPill* hint_;
};

}  // namespace pictrove
