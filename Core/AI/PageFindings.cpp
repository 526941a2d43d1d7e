#include "Core/AI/PageFindings.h"

#include <algorithm>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

PageFindings PageFindings::of(const RecognizedPage& page) {
  PageFindings out;
  out.text = page.text();
  out.matches = SensitiveTextDetector::matches(out.text);
  if (out.matches.empty()) return out;
  // Where each line starts in the page's text: the lines follow one another,
  // one space or line break apart.
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    if (i > 0) ++at;
    starts.push_back(at);
    at += Unicode::graphemeCount(page.lines[i].text);
  }
  for (std::size_t f = 0; f < out.matches.size(); ++f) {
    const CharacterRange range = out.matches[f].range;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      const std::size_t begin = starts[i], end = begin + Unicode::graphemeCount(page.lines[i].text);
      const std::size_t from = std::max(begin, range.lowerBound), to = std::min(end, range.upperBound);
      if (from < to) out.pieces.push_back({i, {from - begin, to - begin}, f});
    }
  }
  return out;
}

std::string PageFindings::redactedText(std::string_view replacement) const {
  return SensitiveTextDetector::replaced(text, matches, replacement);
}

}  // namespace pictrove
