#pragma once
// The camera bubble drawn into the recorded pictures themselves, for desktops
// that place windows themselves, where no window of ours can keep to a corner
// of what is recorded. Pictures and settings come on the GUI thread; frames
// are stamped on the frame source's thread.
#include <memory>
#include <mutex>

#include <QColor>
#include <QImage>

#include "Core/Recording/CameraBubbleSettings.h"
#include "Platform/FrameSource.h"

class QPainter;
class QRectF;

namespace pictrove {

// The bubble's look, shared with its window: the shape filled with `ink`,
// the picture mirrored and filling it, a `paper` border.
void paintCameraBubble(QPainter& painter, const QRectF& rect, CameraBubbleShape shape, const QImage& picture,
                       const QColor& ink, const QColor& paper, double border);

class CameraStamp {
 public:
  // From now on frames get the bubble; `scale` is the recorded display's.
  void show(const CameraBubbleSettings& settings, double scale);
  void setPicture(const QImage& picture);
  void hide();
  bool isShown() const;

  // Draws the bubble into a frame's pixels (B, G, R, x) at its corner.
  void drawInto(QImage& frame) const;

 private:
  mutable std::mutex mutex_;
  bool shown_ = false;
  CameraBubbleSettings settings_;
  double scale_ = 1;
  QImage picture_;
  QColor ink_, paper_;
};

// A frame source whose frames carry the stamp while it is shown; untouched
// otherwise.
class StampedFrameSource final : public FrameSource {
 public:
  StampedFrameSource(std::unique_ptr<FrameSource> inner, std::shared_ptr<const CameraStamp> stamp)
      : inner_(std::move(inner)), stamp_(std::move(stamp)) {}

  void share(const Request& request, Answered answered) override { inner_->share(request, std::move(answered)); }
  std::optional<std::string> start(const Request& request, Sink sink, Stopped stopped) override;
  void stop() override { inner_->stop(); }

 private:
  std::unique_ptr<FrameSource> inner_;
  std::shared_ptr<const CameraStamp> stamp_;
};

}  // namespace pictrove
