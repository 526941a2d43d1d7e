#pragma once
// A named byte limit for a place a file is sent to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Json.h"

namespace pictrove::engine {

struct DestinationPreset {
  std::string id;
  std::string name;
  std::int64_t maximumBytes = 0;

  static const std::vector<DestinationPreset>& defaults();       // videos
  static const std::vector<DestinationPreset>& imageDefaults();  // images
  static constexpr std::int64_t defaultLimit = 20000000;
  static constexpr std::int64_t defaultImageLimit = 5000000;

  Json toJson() const;
  // All three keys are required; nothing when one is missing or mistyped.
  static std::optional<DestinationPreset> fromJson(const Json& json);

  friend bool operator==(const DestinationPreset&, const DestinationPreset&) = default;
};

}  // namespace pictrove::engine
