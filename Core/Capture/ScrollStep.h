#pragma once

namespace pictrove {

// The result of adding one frame to a stitched scrolling capture.
struct ScrollStep {
  enum class Kind { appended, unchanged, noOverlap, reachedMaximum };
  Kind kind = Kind::unchanged;
  // For `appended`: the rows added.
  int rows = 0;

  static ScrollStep appended(int rows) { return {Kind::appended, rows}; }
  static ScrollStep unchanged() { return {Kind::unchanged, 0}; }
  static ScrollStep noOverlap() { return {Kind::noOverlap, 0}; }
  static ScrollStep reachedMaximum() { return {Kind::reachedMaximum, 0}; }
  friend bool operator==(const ScrollStep&, const ScrollStep&) = default;
};

}  // namespace pictrove
