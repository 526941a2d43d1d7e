#pragma once
// The camera picture for the bubble. Starting and stopping return at once;
// frames arrive on the GUI thread. Without a camera no frame ever comes. The
// application's function below is the Qt Multimedia module's
// (MediaModule/QtMultimediaModule.h), loaded on first use.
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

// The camera with `deviceID`, else the default one; a feed without a camera
// when there is none.
std::unique_ptr<CameraFeed> makeQtCameraFeed(const std::string& deviceID);

}  // namespace pictrove
