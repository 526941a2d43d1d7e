#pragma once
// A logarithmic scale of byte limits from the smallest worth aiming at to the
// source's size, whose values snap to readable steps.
#include <cstdint>

namespace pictrove::engine {

struct SizeScale {
  static constexpr std::int64_t smallestLimit = 50000;

  std::int64_t lower = smallestLimit;
  std::int64_t upper = smallestLimit + 1000000;

  SizeScale() = default;
  SizeScale(std::int64_t sourceBytes, std::int64_t minimumBytes);

  // The limit at a position from 0 (lower) to 1 (upper), snapped down.
  std::int64_t bytes(double position) const;
  // The position of a byte count, 0 below the scale and 1 above it.
  double fraction(std::int64_t bytes) const;
  bool contains(std::int64_t bytes) const { return lower <= bytes && bytes <= upper; }

  static std::int64_t step(std::int64_t bytes);
  static std::int64_t snapUp(std::int64_t bytes);

  friend bool operator==(const SizeScale&, const SizeScale&) = default;
};

}  // namespace pictrove::engine
