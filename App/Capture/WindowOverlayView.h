#pragma once
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "Core/Capture/DisplayInfo.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

class GlassPill;

// One display's face of the window picker: its still under a light veil, or
// the window under the pointer highlighted and labelled.
class WindowOverlayView final : public QWidget {
 public:
  WindowOverlayView(const DisplayInfo& display, std::optional<QImage> still, std::vector<WindowCandidate> candidates,
                    double primaryHeight, std::int32_t ownPID);

  std::function<void(const WindowCandidate&)> onPick;
  std::function<void()> onCancel;
  std::function<void(const std::optional<WindowCandidate>&)> onHover;

  const std::optional<WindowCandidate>& highlighted() const { return highlighted_; }
  // Draws and labels `window`; nothing happens when it is already shown.
  void setHighlighted(const std::optional<WindowCandidate>& window);
  const GlassPill& label() const { return *label_; }

  // "App: Title   1600 × 1200", leaving out what is missing.
  static QString labelText(const WindowCandidate& window, double scale);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  std::optional<WindowCandidate> windowAt(QPointF local) const;
  QRectF localFrame(const WindowCandidate& window) const;
  void updateLabel();

  DisplayInfo display_;
  std::optional<QImage> still_;
  std::vector<WindowCandidate> candidates_;
  double primaryHeight_;
  std::int32_t ownPID_;
  std::optional<WindowCandidate> highlighted_;
  GlassPill* label_;
};

}  // namespace pictrove
