#pragma once
// The base view of both measuring tools over one frozen display: the still,
// a crosshair, the hint pill and the hooks the run controller calls.
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "App/Measure/FrozenDisplay.h"
#include "Core/Measure/ColorFormat.h"
#include "Core/Measure/PixelPoint.h"

class QKeyEvent;
class QPainterPath;

namespace pictrove {

class GlassPill;

class MeasureOverlayView : public QWidget {
 public:
  explicit MeasureOverlayView(FrozenDisplay frozen);

  // Ends the run with the text to copy, or with nothing.
  std::function<void(std::optional<std::string>)> onFinish;
  std::function<void(ColorFormat)> onFormatChange;

  const FrozenDisplay& frozen() const { return frozen_; }
  double scale() const { return frozen_.display.scale; }
  PixelPoint pixel(QPointF at) const;

  // The pointer position in view points when the run starts.
  virtual void pointerStarted(QPointF) {}
  virtual void modifiersChanged(Qt::KeyboardModifiers) {}
  // True when the key was handled.
  virtual bool handleKey(const QKeyEvent&) { return false; }

  void showHint(const QString& text, std::optional<QPointF> pointer);
  static void strokeRuler(QPainter& painter, const QPainterPath& path);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Called after the still is painted.
  virtual void drawOver(QPainter&) {}

  void finish(std::optional<std::string> text);

  GlassPill* hintPill_;

 private:
  FrozenDisplay frozen_;
};

}  // namespace pictrove
