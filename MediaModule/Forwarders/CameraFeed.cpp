// The application's camera feed: the Qt Multimedia module's, loaded when a
// camera is first opened. Without the module there is no camera, as on a
// computer without one.

#include "MediaModule/QtMultimedia/QtCameraFeed.h"

#include "MediaModule/QtMultimediaModule.h"

namespace pictrove {
namespace {

class NoCameraFeed final : public CameraFeed {
 public:
  void start() override {}
  void stop() override {}
  bool hasCamera() const override { return false; }
};

}  // namespace

std::unique_ptr<CameraFeed> makeQtCameraFeed(const std::string& deviceID) {
  const auto* module = MediaModule::qtMultimedia();
  return module ? module->makeCameraFeed(deviceID) : std::make_unique<NoCameraFeed>();
}

}  // namespace pictrove
