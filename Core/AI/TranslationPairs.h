#pragma once
// The language pairs the installed translation modes offer, from the modes'
// names ("eng-spa", "fr-es"): each side as a two-letter language code where
// one exists, so that a pair can be matched with detected languages and
// chosen targets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

struct TranslationPair {
  std::string mode;    // the name the translator is run with
  std::string source;  // language codes, lower case
  std::string target;

  friend bool operator==(const TranslationPair&, const TranslationPair&) = default;
};

namespace TranslationPairs {

// The base language of an identifier ("pt_BR", "en-GB", "eng"): lower case,
// three-letter codes turned into two-letter ones where one exists.
std::string baseLanguage(std::string_view identifier);

// The pairs among mode names; debugging modes and names that aren't a pair are skipped.
std::vector<TranslationPair> pairs(const std::vector<std::string>& modeNames);

// The languages the pairs translate into, each once, sorted by code.
std::vector<std::string> targets(const std::vector<TranslationPair>& pairs);

// The mode translating `source` into `target`, by base language.
std::optional<TranslationPair> pair(const std::vector<TranslationPair>& pairs, std::string_view source,
                                    std::string_view target);

// The modes that take `source` to `target`, run one after the other: the
// direct pair when there is one, else two through one intermediate language
// ("fr-es" then "spa-eng"), the first such language by code. Empty when
// neither reaches it.
std::vector<TranslationPair> route(const std::vector<TranslationPair>& pairs, std::string_view source,
                                   std::string_view target);

}  // namespace TranslationPairs

}  // namespace pictrove
