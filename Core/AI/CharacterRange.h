#pragma once
#include <cstddef>

namespace pictrove {

// A half-open range of user-perceived characters (grapheme clusters) of a text.
struct CharacterRange {
  std::size_t lowerBound = 0;
  std::size_t upperBound = 0;

  std::size_t count() const { return upperBound > lowerBound ? upperBound - lowerBound : 0; }
  bool isEmpty() const { return count() == 0; }
  // Ranges that only touch do not overlap.
  bool overlaps(const CharacterRange& other) const {
    return !isEmpty() && !other.isEmpty() && lowerBound < other.upperBound && other.lowerBound < upperBound;
  }

  friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

}  // namespace pictrove
