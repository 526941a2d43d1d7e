#include "Core/AI/PageFindings.h"

#include <algorithm>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// Byte offsets of the characters of `text`: first 0, last its size.
std::vector<std::size_t> characterBytes(std::string_view text) {
  std::vector<std::size_t> out{0};
  for (std::string_view g : Unicode::graphemes(text)) out.push_back(out.back() + g.size());
  return out;
}

}  // namespace

PageFindings PageFindings::of(const RecognizedPage& page) {
  PageFindings out;
  out.text = page.text();
  std::size_t at = 0;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    if (i > 0) ++at;
    out.lineStarts.push_back(at);
    at += page.lines[i].text.size();
  }
  out.matches = SensitiveTextDetector::matches(out.text);
  if (out.matches.empty()) return out;
  const std::vector<std::size_t> bytes = characterBytes(out.text);
  for (const auto& m : out.matches)
    out.matchBytes.push_back({bytes[std::min(m.range.lowerBound, bytes.size() - 1)],
                              bytes[std::min(m.range.upperBound, bytes.size() - 1)]});
  // Matches and lines both run forward through the text, so one walk over
  // both cuts every match into the lines it touches.
  std::size_t first = 0;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const std::size_t begin = out.lineStarts[i], end = begin + page.lines[i].text.size();
    while (first < out.matchBytes.size() && out.matchBytes[first].second <= begin) ++first;
    std::vector<std::size_t> local;
    for (std::size_t f = first; f < out.matchBytes.size() && out.matchBytes[f].first < end; ++f) {
      const std::size_t from = std::max(begin, out.matchBytes[f].first), to = std::min(end, out.matchBytes[f].second);
      if (from >= to) continue;
      if (local.empty()) local = characterBytes(page.lines[i].text);
      // Every character of the line that has a byte in the match.
      const auto lower = std::upper_bound(local.begin(), local.end(), from - begin) - local.begin() - 1;
      const auto upper = std::lower_bound(local.begin(), local.end(), to - begin) - local.begin();
      out.pieces.push_back({i, {static_cast<std::size_t>(lower), static_cast<std::size_t>(upper)}, f});
    }
  }
  return out;
}

bool PageFindings::hides(std::size_t at) const {
  auto it = std::upper_bound(matchBytes.begin(), matchBytes.end(), at,
                             [](std::size_t x, const auto& m) { return x < m.second; });
  return it != matchBytes.end() && it->first <= at;
}

std::string PageFindings::redactedText(std::string_view replacement) const {
  return SensitiveTextDetector::replaced(text, matches, replacement);
}

}  // namespace pictrove
