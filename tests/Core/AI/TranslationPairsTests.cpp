#include <gtest/gtest.h>

#include "Core/AI/TranslationPairs.h"

namespace pictrove {
namespace {

TEST(TranslationPairs, ModeNamesBecomePairsOfTwoLetterLanguages) {
  auto pairs = TranslationPairs::pairs(
      {"eng-spa", "spa-eng_US", "fr-es", "es-pt_BR", "eco-es-fr", "eng-spa-anmor", "README", "es-es", "x-es"});
  std::vector<TranslationPair> expected{
      {"eng-spa", "en", "es"}, {"es-pt_BR", "es", "pt"}, {"fr-es", "fr", "es"}, {"spa-eng_US", "es", "en"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(TranslationPairs::targets(pairs), (std::vector<std::string>{"en", "es", "pt"}));
}

TEST(TranslationPairs, APairIsFoundByBaseLanguageWhateverTheRegion) {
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

}  // namespace
}  // namespace pictrove
