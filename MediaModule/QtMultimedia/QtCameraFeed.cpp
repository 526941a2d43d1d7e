/*
 * Chooses a camera, connects it to a video sink through a capture session and passes each valid
 * frame to onFrame as an image. Without a camera the object still exists, and start() and stop()
 * do nothing.
 */
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include "MediaModule/QtMultimedia/QtCameraFeed.h"

namespace pictrove {

namespace {

// Qt Multimedia's camera into a video sink whose frames are handed on.
class QtCameraFeed final : public CameraFeed {
 public:
  explicit QtCameraFeed(const std::string& deviceID) {
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    // The default camera stands unless an ID matches, so an empty or unknown ID falls back to it.
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
      if (!deviceID.empty() && device.id().toStdString() == deviceID) chosen = device;
    if (chosen.isNull()) return;
    camera_ = std::make_unique<QCamera>(chosen);
    session_.setCamera(camera_.get());
    session_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& frame) {
      // onFrame is looked up at each frame, so it may be set after construction; without it no
      // image is converted.
      if (onFrame && frame.isValid()) onFrame(frame.toImage());
    });
  }
  ~QtCameraFeed() override { stop(); }

  void start() override {
    if (camera_ && !camera_->isActive()) camera_->start();
  }
  void stop() override {
    if (camera_ && camera_->isActive()) camera_->stop();
  }
  bool hasCamera() const override { return camera_ != nullptr; }

 private:
  // Members are destroyed in reverse order: the camera first, then the sink, and last the session
  // that refers to both.
  QMediaCaptureSession session_;
  QVideoSink sink_;
  std::unique_ptr<QCamera> camera_;
};

}  // namespace

std::unique_ptr<CameraFeed> makeQtCameraFeed(const std::string& deviceID) {
  return std::make_unique<QtCameraFeed>(deviceID);
}

}  // namespace pictrove
