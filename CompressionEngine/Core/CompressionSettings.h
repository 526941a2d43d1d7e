#pragma once
#include <cstdint>
#include <optional>

#include "CompressionEngine/Core/SizeGoal.h"
#include "CompressionEngine/Core/VideoCodec.h"

namespace pictrove::engine {

// One compression request.
struct CompressionSettings {
  SizeGoal goal;
  VideoCodec codec = VideoCodec::h264;
  bool keepSound = true;
  bool keepHDR = false;  // only with hevc and an HDR source
  bool keepLocation = false;
  std::optional<double> maxFrameRate;       // no cap when absent
  std::optional<std::int64_t> maxShortEdge;  // pixels, before the size is made even

  friend bool operator==(const CompressionSettings&, const CompressionSettings&) = default;
};

}  // namespace pictrove::engine
