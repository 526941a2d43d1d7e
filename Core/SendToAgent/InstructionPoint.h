#pragma once
#include <cstdint>
#include <optional>

#include "Core/Base/Json.h"

namespace pictrove {

// A position in pixels from the frame's top-left corner, with the same
// position as fractions of the frame's width and height.
struct InstructionPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  double fractionX = 0;
  double fractionY = 0;

  friend bool operator==(const InstructionPoint&, const InstructionPoint&) = default;

  Json toJson() const;
  static std::optional<InstructionPoint> fromJson(const Json& v);
};

}  // namespace pictrove
