#pragma once
#include <optional>

namespace pictrove::engine {

// A source's first sound track.
struct AudioSourceInfo {
  int channels = 2;
  std::optional<double> bitrate;  // bits per second

  friend bool operator==(const AudioSourceInfo&, const AudioSourceInfo&) = default;
};

}  // namespace pictrove::engine
