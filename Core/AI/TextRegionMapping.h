#pragma once
// Maps recognised text back onto image pixels.
#include <string_view>
#include <vector>

#include "Core/AI/CharacterRange.h"
#include "Core/Annotation/AnnotationItem.h"
#include "Core/Base/Geometry.h"
#include "Core/Annotation/RedactionStyle.h"

namespace pictrove::TextRegionMapping {

// A normalised rectangle (origin bottom left) in pixels of an image (origin top left).
Rect pixelRect(const Rect& normalized, Size imageSize);

// The part of a line's box that covers `range` of its text, taking every
// character as equally wide; the whole box for an empty text.
Rect slice(const Rect& box, std::string_view text, CharacterRange range);

// The range grown to the whole word it lies in: to the next white space on
// the right, and on the left up to white space or what ends a label ("=",
// ":", a quote, a bracket), so that a value's label stays readable. A
// reader splits and misreads the characters of a key, but seldom where its
// word ends. A URL's user and password (between "//" and "@") keep their
// bounds, so that its host stays readable.
CharacterRange wholeWord(std::string_view text, CharacterRange range);

// The columns of `part` over the full height of its line's box.
Rect acrossLine(const Rect& part, const Rect& line);

// A rectangle in an image's pixels, on a copy that shows the image's area
// `source` (in the image's pixels) at `copySize`: cropped, scaled, or both.
Rect onCopy(const Rect& rect, const Rect& source, Size copySize);

// Pads (above and below by at most an eighth of a rectangle's height),
// clips and rounds the rectangles outwards to whole pixels, then merges
// those that intersect on one row; the result is sorted top to bottom, then
// left to right. Rectangles of neighbouring rows may overlap.
std::vector<Rect> merged(const std::vector<Rect>& rects, Size imageSize, double padding);

// How far a redaction reaches past what it hides: 4 × max(scale, 1) pixels.
double padding(double scale);

// One redaction mark (red, line width 4, a new identifier) per rectangle that
// merging with the padding for `scale` leaves.
std::vector<AnnotationItem> redactionItems(const std::vector<Rect>& rects, Size imageSize, double scale,
                                           RedactionStyle style);

}  // namespace pictrove::TextRegionMapping
