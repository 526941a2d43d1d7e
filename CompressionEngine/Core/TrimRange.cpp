/*
 * Fits a trim into a source of known length.
 */
#include "CompressionEngine/Core/TrimRange.h"

#include <algorithm>

namespace pictrove::engine {

TrimRange TrimRange::clamped(double duration) const {
  double d = duration <= 0 ? 0 : duration;
  double len = std::min(minimumLength, d);
  // With duration 10, a trim from 9.8 to 9.9 becomes 9 to 10: the start moves back to make room.
  double newStart = std::min(start <= 0 ? 0.0 : start, d - len);
  double newEnd = std::min(std::max(end, newStart + len), d);
  return {newStart, newEnd};
}

}  // namespace pictrove::engine
