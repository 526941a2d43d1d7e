/*
 * Provides integer pixel positions with equality and a hash, so they can be keys in unordered
 * containers.
 */
#pragma once
#include <functional>
#include <string>

namespace pictrove {

// A pixel position from the image's top-left pixel, y downward.
struct PixelPoint {
  int x = 0;
  int y = 0;

  PixelPoint offset(int dx, int dy) const { return {x + dx, y + dy}; }
  std::string description() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

}  // namespace pictrove

template <>
struct std::hash<pictrove::PixelPoint> {
  std::size_t operator()(const pictrove::PixelPoint& p) const noexcept {
    // x takes the upper 32 bits and y the lower; the unsigned cast keeps a negative y from
    // spreading into x.
    return std::hash<long long>{}((static_cast<long long>(p.x) << 32) ^ static_cast<unsigned>(p.y));
  }
};
