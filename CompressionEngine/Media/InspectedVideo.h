#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "CompressionEngine/Core/VideoSourceInfo.h"
#include "CompressionEngine/Media/ColorTags.h"

namespace pictrove::engine {

// A video file as the inspector found it.
struct InspectedVideo {
  std::filesystem::path url;
  VideoSourceInfo info;
  std::string codecName;          // "H.264", "HEVC", ... or "Video"
  std::optional<ColorTags> color;  // only when all three tags are known

  friend bool operator==(const InspectedVideo&, const InspectedVideo&) = default;
};

}  // namespace pictrove::engine
