#pragma once
#include <string>
#include <vector>

#include "Core/AI/RecognizedLine.h"

namespace pictrove {

// The text read from one image, its lines in reading order.
struct RecognizedPage {
  std::vector<RecognizedLine> lines;

  RecognizedPage() = default;
  // Stores the lines in reading order; a later assignment to `lines` is kept as given.
  explicit RecognizedPage(std::vector<RecognizedLine> unordered) : lines(readingOrder(std::move(unordered))) {}

  // One output line per row of lines, the pieces of a row joined by spaces.
  std::string text() const;
  // No lines, or only lines of white space.
  bool isEmpty() const;

  static std::vector<RecognizedLine> readingOrder(std::vector<RecognizedLine> lines);
  // The same order as the lines' places in `lines`.
  static std::vector<std::size_t> readingOrderOf(const std::vector<RecognizedLine>& lines);

  friend bool operator==(const RecognizedPage&, const RecognizedPage&) = default;
};

}  // namespace pictrove
