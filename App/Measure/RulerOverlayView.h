#pragma once
// The pixel ruler over one display: the uniform region under the pointer,
// or a dragged box (a line with Shift), measured in a pill beside it.
#include <optional>

#include "App/Measure/MeasureOverlayView.h"
#include "Core/Measure/MeasureUnit.h"
#include "Core/Measure/PixelRulerSession.h"
#include "Core/Measure/RulerSpans.h"

namespace pictrove {

class RulerOverlayView final : public MeasureOverlayView {
 public:
  RulerOverlayView(FrozenDisplay frozen, MeasureUnit unit);

  void pointerStarted(QPointF at) override { hover(at); }
  void modifiersChanged(Qt::KeyboardModifiers modifiers) override;
  bool handleKey(const QKeyEvent& event) override;

  const PixelRulerSession& session() const { return session_; }
  QString sizeLabel() const;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void drawOver(QPainter& painter) override;

 private:
  void hover(QPointF at);
  void refresh();
  void drawLine(QPainter& painter, QPointF from, QPointF to);

  MeasureUnit unit_;
  PixelRulerSession session_;
  std::optional<QPointF> pointer_;
  std::optional<PixelPoint> hoverPixel_;
  std::optional<RulerSpans> spans_;
  GlassPill* sizePill_;
};

}  // namespace pictrove
