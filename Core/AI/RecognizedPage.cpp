#include "Core/AI/RecognizedPage.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// Lines share a row when their vertical centres are closer than half the
// smaller height (never less than 0.0001).
bool sameRow(const RecognizedLine& a, const RecognizedLine& b) {
  double threshold = std::max(std::min(a.box.height(), b.box.height()) / 2, 0.0001);
  return std::abs(a.box.midY() - b.box.midY()) < threshold;
}

}  // namespace

std::vector<RecognizedLine> RecognizedPage::readingOrder(std::vector<RecognizedLine> lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const RecognizedLine& a, const RecognizedLine& b) { return a.box.midY() > b.box.midY(); });
  std::vector<RecognizedLine> out;
  out.reserve(lines.size());
  std::size_t rowStart = 0;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    if (i < lines.size() && sameRow(lines[rowStart], lines[i])) continue;
    auto first = lines.begin() + static_cast<std::ptrdiff_t>(rowStart);
    auto last = lines.begin() + static_cast<std::ptrdiff_t>(i);
    std::stable_sort(first, last,
                     [](const RecognizedLine& a, const RecognizedLine& b) { return a.box.minX() < b.box.minX(); });
    out.insert(out.end(), first, last);
    rowStart = i;
  }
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
