#pragma once
// The camera bubble the user wants in recordings; kept inside the recording
// settings under "camera".
#include <optional>
#include <string>

#include "Core/Recording/CameraBubbleShape.h"
#include "Core/Recording/CameraBubbleSize.h"
#include "Core/Base/Json.h"
#include "Core/Base/ScreenCorner.h"

namespace pictrove {

struct CameraBubbleSettings {
  bool enabled = false;
  CameraBubbleShape shape = CameraBubbleShape::circle;
  CameraBubbleSize size = CameraBubbleSize::medium;
  ScreenCorner corner = ScreenCorner::bottomRight;
  std::string deviceID;  // empty when no camera was chosen

  friend bool operator==(const CameraBubbleSettings&, const CameraBubbleSettings&) = default;

  Json toJson() const;
  // Key by key; nullopt only when `v` is not an object.
  static std::optional<CameraBubbleSettings> fromJson(const Json& v);
};

}  // namespace pictrove
