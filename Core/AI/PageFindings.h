#pragma once
// The sensitive text of a page of recognised lines, found once over the
// page's whole text (so that a label and its value, or a private key block,
// are seen together) and cut into the lines it lies on.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/RecognizedPage.h"
#include "Core/AI/SensitiveMatch.h"

namespace pictrove {

struct PageFindings {
  // The part of one finding that lies on one line.
  struct Piece {
    std::size_t line = 0;  // in the page's lines
    CharacterRange range;  // in that line's text
    std::size_t finding = 0;

    friend bool operator==(const Piece&, const Piece&) = default;
  };

  std::string text;  // the page's text
  std::vector<SensitiveMatch> matches;  // in `text`
  std::vector<Piece> pieces;

  static PageFindings of(const RecognizedPage& page);

  // The page's text with each finding replaced by `replacement`.
  std::string redactedText(std::string_view replacement = "[hidden]") const;
  std::size_t count() const { return matches.size(); }
};

}  // namespace pictrove
