#pragma once
#include <cstdint>
#include <optional>

#include "Core/Base/Json.h"

namespace pictrove {

// A rectangle in pixels from the frame's top-left corner, with its corner and
// size as fractions of the frame's width and height.
struct InstructionRegion {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double fractionX = 0;
  double fractionY = 0;
  double fractionWidth = 0;
  double fractionHeight = 0;

  friend bool operator==(const InstructionRegion&, const InstructionRegion&) = default;

  Json toJson() const;
  static std::optional<InstructionRegion> fromJson(const Json& v);
};

}  // namespace pictrove
