#pragma once

namespace pictrove::engine {

// The sound of a planned output: AAC at 44.1 kHz.
struct AudioPlan {
  int channels = 2;  // 1 or 2
  int bitrate = 128000;
  int sampleRate = 44100;

  friend bool operator==(const AudioPlan&, const AudioPlan&) = default;
};

}  // namespace pictrove::engine
