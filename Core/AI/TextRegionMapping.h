#pragma once
// Maps recognised text back onto image pixels.
#include <string_view>
#include <vector>

#include "Core/AI/CharacterRange.h"
#include "Core/Geometry.h"

namespace pictrove::TextRegionMapping {

// A normalised rectangle (origin bottom left) in pixels of an image (origin top left).
Rect pixelRect(const Rect& normalized, Size imageSize);

// The part of a line's box that covers `range` of its text, taking every
// character as equally wide; the whole box for an empty text.
Rect slice(const Rect& box, std::string_view text, CharacterRange range);

// Pads, clips and rounds the rectangles outwards to whole pixels, then merges
// those that intersect; the result is sorted top to bottom, then left to right.
std::vector<Rect> merged(const std::vector<Rect>& rects, Size imageSize, double padding);

}  // namespace pictrove::TextRegionMapping
