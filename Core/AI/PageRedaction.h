#pragma once
// What of a page read off an image is hidden, made once for the picture and
// for the text from the same findings: the places the picture pixelates,
// and the text with every character those places cover replaced. So no
// finding hidden in one shows in the other, and text the picture leaves
// readable stays in the text.
#include <cstddef>
#include <string>
#include <vector>

#include "Core/AI/CharacterRange.h"
#include "Core/AI/PageFindings.h"
#include "Core/AI/RecognizedText.h"
#include "Core/Base/Geometry.h"

namespace pictrove {

struct PageRedaction {
  struct Region {
    Rect rect;  // in the image's pixels, origin top left
    std::size_t finding = 0;
  };

  // The page in reading order, and what of its text is sensitive.
  PageFindings findings;
  // For each line of the page, its place among the lines read.
  std::vector<std::size_t> order;
  // Each finding's whole words on each line it lies on, over the line's height.
  std::vector<Region> regions;
  // What the picture hides of the image drawn at its own size: the regions
  // and `alsoHidden`, padded and merged as they are drawn.
  std::vector<Rect> areas;
  // For each line of the page, the characters the areas cover, in order.
  std::vector<std::vector<CharacterRange>> hidden;
  // The page's text with each run of hidden characters replaced by "[hidden]".
  std::string text;

  std::size_t count() const { return findings.count(); }

  // `alsoHidden` are other places the picture hides (faces, text that
  // couldn't be read), in pixels; `scale` is the image's pixels per point.
  static PageRedaction of(const RecognizedText& read, Size imageSize, double scale,
                          const std::vector<Rect>& alsoHidden = {});
};

}  // namespace pictrove
