#pragma once
// Which language a text read from a capture is in, for translating it.
// Screenshot text is short and mixed, so a detector ranks a few neighbours
// of the real language about as likely as it (Catalan and Romanian beside
// Spanish, Scots beside English): the choice among those looks at what can
// be done with each.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/LanguageGuess.h"
#include "Core/AI/TranslationPairs.h"

namespace pictrove::TextLanguage {

// How much further than the best guess a guess may lie and still count as
// about as likely: the detector's own margin.
inline constexpr double closeMargin = 1.03;

// The text's language from the guesses ranked best first. Among those about
// as likely as the best, in their order, the first that is the target's
// language (the text needs no translating) or that the pairs lead from to
// the target; when none is, the best guess. None without guesses.
std::optional<std::string> choose(const std::vector<LanguageGuess>& ranked, std::string_view target,
                                  const std::vector<TranslationPair>& pairs);

}  // namespace pictrove::TextLanguage
