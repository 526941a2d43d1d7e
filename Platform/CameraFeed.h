#pragma once
// The camera picture for the bubble. Starting and stopping return at once;
// frames arrive on the GUI thread. Without a camera no frame ever comes. The
// application's feed is Qt Multimedia's (MediaModule/QtMultimedia/QtCameraFeed.h).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

namespace pictrove {

class CameraFeed {
 public:
  virtual ~CameraFeed() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // Whether a camera was found for the feed.
  virtual bool hasCamera() const = 0;
  std::function<void(const QImage&)> onFrame;
};

}  // namespace pictrove
