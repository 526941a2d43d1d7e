#pragma once
#include <filesystem>

#include "Platform/CameraList.h"

namespace pictrove {

// The Video4Linux devices that capture pictures, by their device path (as
// Qt Multimedia names them) and the driver's name for the card. A device
// node that only carries metadata, or that can't be opened, is left out.
class VideoDeviceCameraList final : public CameraList {
 public:
  explicit VideoDeviceCameraList(std::filesystem::path devices = "/dev") : devices_(std::move(devices)) {}
  std::vector<std::pair<std::string, std::string>> cameras() override;

 private:
  std::filesystem::path devices_;
};

}  // namespace pictrove
