/*
 * Declares the widget that covers one display while an area is dragged on it. Mouse and key events
 * come in through the overridden handlers, and the outcome leaves through one of two callbacks,
 * which AreaPicker sets right after building the view. The drag's state is optional throughout,
 * and outside code can read it but not write it.
 */
#pragma once
#include <functional>
#include <optional>

#include <QImage>
#include <QWidget>

#include "App/Capture/AreaSelection.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"

namespace pictrove {

class GlassMagnifier;
class GlassPill;

// One display's face of the area picker: its still, dimmed, with the drag
// cut out of the dimming, the size label, the hint and the loupe.
class AreaOverlayView final : public QWidget {
 public:
  AreaOverlayView(const DisplayInfo& display, std::optional<QImage> image, AreaPurpose purpose);

  std::function<void(Rect)> onFinish;
  std::function<void()> onCancel;

  const std::optional<Point>& pointer() const { return pointer_; }
  const std::optional<Rect>& selection() const { return selection_; }
  const GlassPill& sizePill() const { return *sizePill_; }
  const GlassPill& hintPill() const { return *hintPill_; }
  const GlassMagnifier& magnifier() const { return *magnifier_; }
  const GlassPill& coordinatesPill() const { return *coordinatesPill_; }

  static QString hint(AreaPurpose purpose);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;

 private:
  // The display in the view's own coordinates. The frame's origin is dropped, so a 1920-wide
  // display that starts at x 1920 still gives x 0 and width 1920.
  Rect bounds() const { return {0, 0, display_.frame.width(), display_.frame.height()}; }
  void setPointer(std::optional<Point> pointer);
  void setSelection(std::optional<Rect> selection);
  void updateGlass();
  void updateMagnifier();

  DisplayInfo display_;
  // Empty over the live screen; AreaPicker then makes the window translucent.
  std::optional<QImage> image_;
  AreaPurpose purpose_;
  std::optional<Point> pointer_;
  std::optional<Point> dragStart_;
  std::optional<Rect> selection_;
  // The accessors dereference these pointers unchecked, so they must be set before anyone calls
  // those.
  GlassPill* sizePill_;
  GlassPill* hintPill_;
  GlassMagnifier* magnifier_;
  GlassPill* coordinatesPill_;
};

}  // namespace pictrove
