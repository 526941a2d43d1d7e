/*
 * Unites the boxes of a range's characters, skipping those without one and stopping where the list
 * of boxes ends.
 */
#include "Core/AI/RecognizedText.h"

namespace pictrove {

std::optional<Rect> RecognizedText::Line::boxOf(CharacterRange range) const {
  std::optional<Rect> out;
  for (std::size_t i = range.lowerBound; i < range.upperBound && i < characterBoxes.size(); ++i)
    if (characterBoxes[i]) out = out ? out->united(*characterBoxes[i]) : *characterBoxes[i];
  return out;
}

}  // namespace pictrove
