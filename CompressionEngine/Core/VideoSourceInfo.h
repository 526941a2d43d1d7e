#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>

#include "CompressionEngine/Core/AudioSourceInfo.h"
#include "CompressionEngine/Core/DynamicRange.h"
#include "CompressionEngine/Core/TrimRange.h"

namespace pictrove::engine {

// What the engine knows of a source video; the size is as displayed, after
// the track's orientation.
struct VideoSourceInfo {
  double duration = 0;  // seconds
  std::int64_t width = 0;
  std::int64_t height = 0;
  double frameRate = 0;  // 0 or less: unknown
  std::optional<std::int64_t> fileBytes;  // of the file, or of the part a trim keeps
  std::optional<double> videoBitrate;     // bits per second
  std::optional<AudioSourceInfo> audio;   // absent: no sound track
  DynamicRange dynamicRange = DynamicRange::sdr;

  std::int64_t shortEdge() const { return std::min(width, height); }
  bool isPortrait() const { return width < height; }

  // The description of the part `trim` keeps; unchanged without a trim, for a
  // trim of the whole source or a source without duration.
  VideoSourceInfo trimmed(const std::optional<TrimRange>& trim) const;

  friend bool operator==(const VideoSourceInfo&, const VideoSourceInfo&) = default;
};

}  // namespace pictrove::engine
