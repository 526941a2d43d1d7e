/*
 * Checks how TranslationPairs reads mode names such as "eng-spa" into language pairs, and how
 * those pairs are then searched. Names are reduced to two-letter base languages first, so lookups
 * by pair and by route match across regions and across two- and three-letter codes.
 */
#include <gtest/gtest.h>

#include "Core/AI/TranslationPairs.h"

namespace pictrove {
namespace {

TEST(TranslationPairs, ModeNamesBecomePairsOfTwoLetterLanguages) {
  // Dropped are names without exactly two parts, a pair from a language to itself, and the
  // one-letter code in "x-es". The rest come out sorted by mode name, which keeps its region.
  auto pairs = TranslationPairs::pairs(
      {"eng-spa", "spa-eng_US", "fr-es", "es-pt_BR", "eco-es-fr", "eng-spa-anmor", "README", "es-es", "x-es"});
  std::vector<TranslationPair> expected{
      {"eng-spa", "en", "es"}, {"es-pt_BR", "es", "pt"}, {"fr-es", "fr", "es"}, {"spa-eng_US", "es", "en"}};
  EXPECT_EQ(pairs, expected);
  // Sorted and without repeats: Spanish is the target of two pairs but listed once.
  EXPECT_EQ(TranslationPairs::targets(pairs), (std::vector<std::string>{"en", "es", "pt"}));
}

TEST(TranslationPairs, APairIsFoundByBaseLanguageWhateverTheRegion) {
  // Both "es-pt" and "es-pt_BR" lead to Portuguese; the first is found, even for the target pt_BR.
  auto pairs = TranslationPairs::pairs({"eng-spa", "es-pt", "es-pt_BR", "rus-ukr"});
  struct Case {
    std::string source, target;
    std::optional<std::string> mode;
  } cases[] = {
      {"en", "es-MX", "eng-spa"}, {"en_GB", "es", "eng-spa"}, {"es", "pt_BR", "es-pt"},
      {"ru", "uk", "rus-ukr"},    {"uk", "ru", std::nullopt}, {"en", "ja", std::nullopt},
      {"", "es", std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = TranslationPairs::pair(pairs, c.source, c.target);
    EXPECT_EQ(found ? std::optional(found->mode) : std::nullopt, c.mode) << c.source << " > " << c.target;
  }
  EXPECT_EQ(TranslationPairs::baseLanguage("ENG"), "en");
  EXPECT_EQ(TranslationPairs::baseLanguage("pt_BR.UTF-8"), "pt");
}

TEST(TranslationPairs, ARouteGoesDirectOrThroughOneLanguageBetween) {
  auto pairs = TranslationPairs::pairs({"fr-es", "spa-eng", "eng-spa", "es-pt", "rus-ukr", "es-fr", "spa-ita"});
  struct Case {
    std::string source, target;
    std::vector<std::string> modes;
  } cases[] = {
      {"fr", "en", {"fr-es", "spa-eng"}},
      {"en", "es", {"eng-spa"}},
      {"en", "pt_BR", {"eng-spa", "es-pt"}},
      {"fr", "pt", {"fr-es", "es-pt"}},
      {"fr", "it", {"fr-es", "spa-ita"}},
      // Two languages between are too many; an unknown source leads nowhere.
      {"ru", "en", {}},
      {"fr", "uk", {}},
      {"", "en", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> modes;
    // Modes are in the order they run, each starting from the language the one before ends in.
    for (const TranslationPair& p : TranslationPairs::route(pairs, c.source, c.target)) modes.push_back(p.mode);
    EXPECT_EQ(modes, c.modes) << c.source << " > " << c.target;
  }
}

}  // namespace
}  // namespace pictrove
