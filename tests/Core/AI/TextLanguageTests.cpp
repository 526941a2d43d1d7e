/*
 * Checks how TextLanguage::choose picks the source language from ranked guesses, where a smaller
 * distance is a better guess, for a given target and set of translation pairs.
 */
#include <gtest/gtest.h>

#include "Core/AI/TextLanguage.h"

namespace pictrove {
namespace {

// The detector's rankings of real screenshot text (distances as it gives
// them), and the language the translation goes from.
TEST(TextLanguage, AmongTheGuessesAboutAsLikelyAsTheBestTheOneThatCanBeTranslatedWins) {
  // No pair starts at Romanian, Catalan, Scots or German, and French reaches English only through
  // Spanish, by fr-es and then spa-eng.
  const auto pairs = TranslationPairs::pairs({"eng-spa", "spa-eng", "fr-es", "es-pt", "pt-es"});
  const std::vector<LanguageGuess> spanishMenu{{"ro", 100'000}, {"ca", 100'400}, {"es", 101'500}, {"en", 106'000}};
  const std::vector<LanguageGuess> englishSettings{{"sco", 116'010}, {"en", 116'319}, {"da", 117'188}};
  const std::vector<LanguageGuess> germanMenu{{"de", 79'768}, {"lb", 84'216}, {"en", 88'000}};
  const std::vector<LanguageGuess> frenchMenu{{"fr", 115'200}, {"ca", 118'224}, {"es", 120'235}};
  struct Case {
    const char* what;
    std::vector<LanguageGuess> ranked;
    std::string target;
    std::optional<std::string> chosen;
  } cases[] = {
      {"Spanish behind Romanian and Catalan", spanishMenu, "en-GB", "es"},
      {"English behind Scots, into English", englishSettings, "en", "en"},
      {"English behind Scots, into Spanish", englishSettings, "es", "en"},
      {"Spanish into Portuguese", spanishMenu, "pt_BR", "es"},
      {"the best guess that leads nowhere is still named", germanMenu, "en", "de"},
      {"a guess further than the margin isn't taken", germanMenu, "es", "de"},
      {"the best guess comes first when it can be translated", frenchMenu, "es", "fr"},
      {"through a language between", frenchMenu, "en", "fr"},
      {"no guesses", {}, "en", std::nullopt},
  };
  // The cases bracket the margin: Spanish, 101'500 - 100'000 = 1'500 behind the best, is taken,
  // while English, 88'000 - 79'768 = 8'232 behind, isn't, even where eng-spa would serve it.
  for (const Case& c : cases)
    EXPECT_EQ(TextLanguage::choose(c.ranked, c.target, pairs), c.chosen) << c.what;
}

}  // namespace
}  // namespace pictrove
