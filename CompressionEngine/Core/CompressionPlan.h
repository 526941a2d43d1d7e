#pragma once
#include <cstdint>
#include <optional>

#include "CompressionEngine/Core/AudioPlan.h"
#include "CompressionEngine/Core/DynamicRange.h"
#include "CompressionEngine/Core/PlanOutcome.h"
#include "CompressionEngine/Core/VideoCodec.h"

namespace pictrove::engine {

// The planned output of one encode.
struct CompressionPlan {
  std::int64_t width = 2;   // even, at least 2
  std::int64_t height = 2;  // even, at least 2
  double frameRate = 30;
  std::int64_t videoBitrate = 0;  // bits per second
  std::optional<AudioPlan> audio;  // absent: no sound
  VideoCodec codec = VideoCodec::h264;
  DynamicRange dynamicRange = DynamicRange::sdr;
  std::int64_t estimatedBytes = 0;
  std::optional<std::int64_t> maximumBytes;  // present for a size target
  PlanOutcome outcome;

  friend bool operator==(const CompressionPlan&, const CompressionPlan&) = default;
};

}  // namespace pictrove::engine
