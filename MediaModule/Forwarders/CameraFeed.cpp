// The application's camera feed: the Qt Multimedia module's, loaded when the
// cameras are first listed or one is opened. Without the module there is no
// camera, as on a computer without one.

#include "App/Recording/CameraFeed.h"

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

std::vector<std::pair<std::string, std::string>> availableCameras() {
  const auto* module = MediaModule::qtMultimedia();
  return module ? module->availableCameras() : std::vector<std::pair<std::string, std::string>>{};
}

std::unique_ptr<CameraFeed> makeQtCameraFeed(const std::string& deviceID) {
  const auto* module = MediaModule::qtMultimedia();
  return module ? module->makeCameraFeed(deviceID) : std::make_unique<NoCameraFeed>();
}

}  // namespace pictrove
