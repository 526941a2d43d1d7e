/*
 * Cleans a title in one pass over its code points, then shortens it by visible characters.
 */
#include "Core/Repro/ReproText.h"

#include "Core/Base/Unicode.h"

namespace pictrove::ReproText {

std::optional<std::string> name(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::u32string words;
  bool pendingSpace = false;
  for (char32_t c : Unicode::toUtf32(*text)) {
    if (Unicode::isWhitespace(c)) {
      // A space is written only once another character follows, so white space at either end
      // disappears.
      pendingSpace = !words.empty();
      continue;
    }
    if (pendingSpace) words.push_back(U' ');
    pendingSpace = false;
    words.push_back(c == U'"' ? U'\'' : c);
  }
  if (words.empty()) return std::nullopt;
  std::string out = Unicode::toUtf8(words);
  // Keeps 59 characters plus the ellipsis, 60 in all.
  if (Unicode::graphemeCount(out) > maximumLength) out = Unicode::prefixGraphemes(out, maximumLength - 1) + "\u2026";
  return out;
}

}  // namespace pictrove::ReproText
