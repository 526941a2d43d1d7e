/*
 * Finds how far a frame has scrolled by comparing its row hashes with those of an equally tall
 * earlier frame. Equal rows at the top and bottom are set aside as header and footer, and each
 * upward shift of the band between them is scored by the distinct rows that agree. Without an
 * acceptable shift, the share of changed rows decides between unchanged and no overlap.
 */
#include "Imaging/ScrollOverlap.h"

#include <optional>

namespace pictrove::ScrollOverlap {

Result match(const std::vector<std::uint64_t>& previous, const std::vector<std::uint64_t>& current) {
  if (previous.empty() || previous.size() != current.size()) return Result::noOverlap();
  const int count = static_cast<int>(current.size());
  int changed = 0;
  for (int i = 0; i < count; ++i) changed += previous[i] != current[i] ? 1 : 0;
  if (changed == 0) return Result::unchanged();

  int header = 0;
  while (header < count && previous[header] == current[header]) ++header;
  int footer = 0;
  while (footer < count - header && previous[count - 1 - footer] == current[count - 1 - footer]) ++footer;
  const int band = count - header - footer;

  // A band of 80 rows must keep 16 in common, so shifts of 1 to 64 are tried; one of 12 rows or
  // fewer has none to try.
  const int minimumOverlap = band < 60 ? 12 : band / 5;
  struct Candidate {
    int shift;
    int score;
  };
  std::optional<Candidate> best;
  if (minimumOverlap < band) {
    for (int m = 1; m <= band - minimumOverlap; ++m) {
      const int overlap = band - m;
      const int budget = overlap < 100 ? 2 : overlap / 50;
      int mismatches = 0, distinct = 0;
      bool rejected = false;
      for (int j = header; j < header + overlap; ++j) {
        if (current[j] != previous[j + m]) {
          if (++mismatches > budget) {
            rejected = true;
            break;
          }
        } else if (j == header || current[j] != current[j - 1]) {
          // A run of identical rows (blank lines, a flat background) counts once.
          ++distinct;
        }
      }
      if (rejected || distinct < 2) continue;
      int score = distinct - 2 * mismatches;
      // Strictly greater, so the smallest shift wins a tie.
      if (!best || score > best->score) best = Candidate{m, score};
    }
  }
  if (best) return Result::shifted({best->shift, header, footer});
  // A small local change (a caret, a spinner) is not a scroll.
  return 3 * changed >= count ? Result::noOverlap() : Result::unchanged();
}

}  // namespace pictrove::ScrollOverlap
