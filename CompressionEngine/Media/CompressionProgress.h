#pragma once

namespace pictrove::engine {

struct CompressionProgress {
  enum class Phase { encoding, retryingSmaller };

  Phase phase = Phase::encoding;
  double fraction = 0;  // of the current encode, 0 to 1

  friend bool operator==(const CompressionProgress&, const CompressionProgress&) = default;
};

}  // namespace pictrove::engine
