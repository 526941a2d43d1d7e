#pragma once
// The running label of the clicks-and-keys overlay: quickly typed characters
// join into one short label; a shortcut or a pause starts a new one.
#include <limits>
#include <string>

#include "Core/Recording/KeystrokePiece.h"

namespace pictrove {

class KeystrokeStream {
 public:
  // The longest gap, in seconds, that still joins typed characters.
  static constexpr double pause = 1.2;
  // The label keeps only its last this many characters.
  static constexpr std::size_t maximumCharacters = 24;

  std::string text;     // the label shown now
  bool typing = false;  // whether the last piece was typing

  // Adds a piece pressed at `time` seconds; returns the label to show.
  const std::string& add(const KeystrokePiece& piece, double time);

  friend bool operator==(const KeystrokeStream&, const KeystrokeStream&) = default;

 private:
  double lastTime_ = -std::numeric_limits<double>::infinity();
};

}  // namespace pictrove
