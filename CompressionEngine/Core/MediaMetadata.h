#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "CompressionEngine/Core/CaptureDetails.h"
#include "CompressionEngine/Core/PlaceDetails.h"

namespace pictrove::engine {

// What a photo or video file says about itself.
struct MediaMetadata {
  std::optional<CaptureDetails> capture;
  std::optional<PlaceDetails> place;
  std::optional<std::string> colorModel;
  std::optional<std::string> colorProfile;
  std::optional<std::int64_t> bitDepth;

  friend bool operator==(const MediaMetadata&, const MediaMetadata&) = default;
};

}  // namespace pictrove::engine
