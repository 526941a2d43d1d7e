#pragma once
#include <cstdint>

#include "CompressionEngine/Core/QualityMode.h"

namespace pictrove::engine {

// What an output must meet: a byte ceiling, or a quality mode with no ceiling.
struct SizeGoal {
  enum class Kind { maximumBytes, quality };

  Kind kind = Kind::quality;
  std::int64_t bytes = 0;  // maximumBytes
  QualityMode mode = QualityMode::balanced;  // quality

  static SizeGoal maximum(std::int64_t bytes) { return {Kind::maximumBytes, bytes, QualityMode::balanced}; }
  static SizeGoal quality(QualityMode mode) { return {Kind::quality, 0, mode}; }

  friend bool operator==(const SizeGoal& a, const SizeGoal& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::maximumBytes ? a.bytes == b.bytes : a.mode == b.mode;
  }
};

}  // namespace pictrove::engine
