/*
 * Reduces guesses and target to base language codes, so regional variants compare equal, then lets
 * the translation routes decide between near-tied guesses.
 */
#include "Core/AI/TextLanguage.h"

namespace pictrove::TextLanguage {

std::optional<std::string> choose(const std::vector<LanguageGuess>& ranked, std::string_view target,
                                  const std::vector<TranslationPair>& pairs) {
  if (ranked.empty()) return std::nullopt;
  const std::string into = TranslationPairs::baseLanguage(target);
  const double limit = double(ranked.front().distance) * closeMargin;
  for (const LanguageGuess& guess : ranked) {
    // Relies on ascending distances: with a best of 1000 the limit is 1030, so 1031 ends the
    // search.
    if (double(guess.distance) > limit) break;
    const std::string language = TranslationPairs::baseLanguage(guess.language);
    if (language.empty()) continue;
    // A route through an intermediate language counts too.
    if (language == into || !TranslationPairs::route(pairs, language, into).empty()) return language;
  }
  std::string best = TranslationPairs::baseLanguage(ranked.front().language);
  if (best.empty()) return std::nullopt;
  return best;
}

}  // namespace pictrove::TextLanguage
