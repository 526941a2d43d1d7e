/*
 * Puts the lines read from an image into rows, top to bottom and left to right within a row, and
 * joins their text. The order is worked out on indices first; the lines are then moved by it, and
 * the text is built by comparing neighbours.
 */
#include "Core/AI/RecognizedPage.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// Lines share a row when their vertical centres are closer than half the
// smaller height (never less than 0.0001).
bool sameRow(const RecognizedLine& a, const RecognizedLine& b) {
  // The comparison is strict, so without the floor two boxes of zero height would never match,
  // even at equal centres.
  double threshold = std::max(std::min(a.box.height(), b.box.height()) / 2, 0.0001);
  return std::abs(a.box.midY() - b.box.midY()) < threshold;
}

}  // namespace

std::vector<std::size_t> RecognizedPage::readingOrderOf(const std::vector<RecognizedLine>& lines) {
  std::vector<std::size_t> order(lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sharing a row isn't transitive, so it can't serve in a sort's comparison; sorting by centre
  // first makes each row a contiguous run.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lines[a].box.midY() > lines[b].box.midY(); });
  std::vector<std::size_t> out;
  out.reserve(lines.size());
  std::size_t rowStart = 0;
  // Goes one past the end so that the last row is written out too.
  for (std::size_t i = 0; i <= order.size(); ++i) {
    // Measured from the row's first line, so rows don't drift: at height 0.1, centres 0.50 and
    // 0.47 join, 0.44 starts a new row.
    if (i < order.size() && sameRow(lines[order[rowStart]], lines[order[i]])) continue;
    auto first = order.begin() + static_cast<std::ptrdiff_t>(rowStart);
    auto last = order.begin() + static_cast<std::ptrdiff_t>(i);
    std::stable_sort(first, last, [&](std::size_t a, std::size_t b) { return lines[a].box.minX() < lines[b].box.minX(); });
    out.insert(out.end(), first, last);
    rowStart = i;
  }
  return out;
}

std::vector<RecognizedLine> RecognizedPage::readingOrder(std::vector<RecognizedLine> lines) {
  std::vector<RecognizedLine> out;
  out.reserve(lines.size());
  for (std::size_t i : readingOrderOf(lines)) out.push_back(std::move(lines[i]));
  return out;
}

std::string RecognizedPage::text() const {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += sameRow(lines[i - 1], lines[i]) ? " " : "\n";
    out += lines[i].text;
  }
  return out;
}

bool RecognizedPage::isEmpty() const {
  return std::all_of(lines.begin(), lines.end(),
                     [](const RecognizedLine& line) { return Unicode::trimmed(line.text).empty(); });
}

}  // namespace pictrove
