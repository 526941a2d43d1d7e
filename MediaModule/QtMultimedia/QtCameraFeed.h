#pragma once
// The camera bubble's feed through Qt Multimedia. The application's is the
// Qt Multimedia module's (MediaModule/QtMultimediaModule.h), loaded on first use.
#include <memory>
#include <string>

#include "Platform/CameraFeed.h"

namespace pictrove {

// The camera with `deviceID`, else the default one; a feed without a camera
// when there is none.
std::unique_ptr<CameraFeed> makeQtCameraFeed(const std::string& deviceID);

}  // namespace pictrove
