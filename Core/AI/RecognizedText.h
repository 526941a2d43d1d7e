#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/AI/CharacterRange.h"
#include "Core/Base/Geometry.h"

namespace pictrove {

// What recognition read from one image: lines with their boxes and, where
// the recogniser knows them, the box of every character. Boxes are
// normalised (0 to 1, origin bottom left), as in `RecognizedLine`.
struct RecognizedText {
  struct Line {
    std::string text;
    Rect box;
    // One entry per user-perceived character of `text`; none for spaces.
    std::vector<std::optional<Rect>> characterBoxes;

    // The box of exactly those characters, when the recogniser boxed any of them.
    std::optional<Rect> boxOf(CharacterRange range) const;

    friend bool operator==(const Line&, const Line&) = default;
  };

  std::vector<Line> lines;  // in recognition order

  friend bool operator==(const RecognizedText&, const RecognizedText&) = default;
};

}  // namespace pictrove
