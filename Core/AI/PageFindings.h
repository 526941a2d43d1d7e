#pragma once
// The sensitive text of a page of recognised lines, found once over the
// page's whole text (so that a label and its value, or a private key block,
// are seen together) and cut into the lines it lies on.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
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
  // Where each line's text starts in `text`, in bytes; the byte before each
  // but the first is the space or line break that joins it to the one before.
  std::vector<std::size_t> lineStarts;
  // Each match's first and last byte (past it) in `text`.
  std::vector<std::pair<std::size_t, std::size_t>> matchBytes;

  // Pieces are found through bytes, not by counting characters: a line that
  // starts with a combining mark or a joiner makes one character of it and
  // the space before it in the page's text, which counting would take for
  // one character too few on every later line.
  static PageFindings of(const RecognizedPage& page);

  // The page's text with each finding replaced by `replacement`.
  std::string redactedText(std::string_view replacement = "[hidden]") const;
  std::size_t count() const { return matches.size(); }
  // Whether the byte of `text` at `at` lies inside a finding.
  bool hides(std::size_t at) const;
};

}  // namespace pictrove
