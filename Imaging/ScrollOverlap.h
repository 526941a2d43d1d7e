#pragma once
// How far the content moved between two frames of a scrolling capture,
// found from one hash per pixel row.
#include <cstdint>
#include <vector>

namespace pictrove::ScrollOverlap {

struct Shift {
  int offset = 0;  // rows the content moved up
  int header = 0;  // unchanged rows at the top
  int footer = 0;  // unchanged rows at the bottom
  friend bool operator==(const Shift&, const Shift&) = default;
};

struct Result {
  enum class Kind { shifted, unchanged, noOverlap };
  Kind kind = Kind::unchanged;
  Shift shift;  // for `shifted`

  static Result shifted(Shift s) { return {Kind::shifted, s}; }
  static Result unchanged() { return {Kind::unchanged, {}}; }
  static Result noOverlap() { return {Kind::noOverlap, {}}; }
  friend bool operator==(const Result&, const Result&) = default;
};

Result match(const std::vector<std::uint64_t>& previous, const std::vector<std::uint64_t>& current);

}  // namespace pictrove::ScrollOverlap
