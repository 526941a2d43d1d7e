#pragma once
// The colour picker over one display: a loupe of the pixels around the
// picked one and its value in the chosen format.
#include "App/Measure/MeasureOverlayView.h"
#include "Core/Measure/ColorPickerSession.h"

namespace pictrove {

class ColorLoupe;

class ColorPickerOverlayView final : public MeasureOverlayView {
 public:
  ColorPickerOverlayView(FrozenDisplay frozen, ColorFormat format);

  void pointerStarted(QPointF at) override { moved(at); }
  bool handleKey(const QKeyEvent& event) override;

  const ColorPickerSession& session() const { return session_; }
  void setFormat(ColorFormat format);
  // The picked colour as the text copied.
  std::string pickedText() const;
  QString readoutText() const;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void drawOver(QPainter& painter) override;

 private:
  void moved(QPointF at);
  void refresh();

  ColorPickerSession session_;
  bool pointerInside_ = false;
  ColorLoupe* loupe_;
  GlassPill* readout_;
};

}  // namespace pictrove
