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
    // Degrees the line stands turned by in the image (text at an angle,
    // read turned level). Its boxes are then those of the level reading
    // turned back: each character's spans the line's height, and the
    // line's own takes in more than the line.
    double angle = 0;

    // The box of exactly those characters, when the recogniser boxed any of them.
    std::optional<Rect> boxOf(CharacterRange range) const;

    friend bool operator==(const Line&, const Line&) = default;
  };

  std::vector<Line> lines;  // in recognition order

  friend bool operator==(const RecognizedText&, const RecognizedText&) = default;
};

}  // namespace pictrove
