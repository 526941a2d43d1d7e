#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "CompressionEngine/Core/CompressionPlan.h"

namespace pictrove::engine {

// A compressed file with the plan of its last encode.
struct CompressionResult {
  std::filesystem::path url;
  std::int64_t bytes = 0;
  CompressionPlan plan;
  int attempts = 1;  // encodes made: a smaller second, then a rate-controlled last one

  // Absent for a quality target.
  std::optional<bool> metLimit() const {
    if (!plan.maximumBytes) return std::nullopt;
    return bytes <= *plan.maximumBytes;
  }

  friend bool operator==(const CompressionResult&, const CompressionResult&) = default;
};

}  // namespace pictrove::engine
