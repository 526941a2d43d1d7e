/*
 * Turns the names of installed translation modes into language pairs and finds a way from one
 * language to another among them. pairs() parses and sorts the names once, and the other functions
 * work on the list it returns. Comparisons go through baseLanguage(), so "eng", "en-GB" and "en"
 * all count as the same language. route() builds on pair(), first for a direct mode and then for
 * two modes that meet in a middle language.
 */
#include "Core/AI/TranslationPairs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace pictrove::TranslationPairs {

namespace {

// The three-letter codes translation modes use for languages that also have
// a two-letter one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 44> threeToTwo{{
    {"ara", "ar"}, {"arg", "an"}, {"bel", "be"}, {"bre", "br"}, {"bul", "bg"}, {"cat", "ca"}, {"ces", "cs"},
    {"cym", "cy"}, {"dan", "da"}, {"deu", "de"}, {"ell", "el"}, {"eng", "en"}, {"epo", "eo"}, {"eus", "eu"},
    {"fin", "fi"}, {"fra", "fr"}, {"gle", "ga"}, {"glg", "gl"}, {"hbs", "sh"}, {"hin", "hi"}, {"isl", "is"},
    {"ita", "it"}, {"kaz", "kk"}, {"mkd", "mk"}, {"mlt", "mt"}, {"nld", "nl"}, {"nno", "nn"}, {"nob", "nb"},
    {"oci", "oc"}, {"pol", "pl"}, {"por", "pt"}, {"ron", "ro"}, {"rus", "ru"}, {"slk", "sk"}, {"slv", "sl"},
    {"spa", "es"}, {"sqi", "sq"}, {"srp", "sr"}, {"swe", "sv"}, {"tat", "tt"}, {"tur", "tr"}, {"ukr", "uk"},
    {"urd", "ur"}, {"zho", "zh"},
}};

bool isCode(std::string_view s) {
  return (s.size() == 2 || s.size() == 3) &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::islower(c) != 0; });
}

// One side of a mode name: a code with an optional "_Variant" ("pt_BR").
std::optional<std::string> side(std::string_view text) {
  // Without a "_" find() gives npos, and substr() then keeps the whole text. Only the code is
  // checked, so "pt_BR" passes as "pt" while "Eng" or an empty side is refused.
  std::string_view code = text.substr(0, text.find('_'));
  if (!isCode(code)) return std::nullopt;
  return baseLanguage(code);
}

}  // namespace

std::string baseLanguage(std::string_view identifier) {
  std::string base(identifier.substr(0, identifier.find_first_of("-_.@")));
  std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // A code missing from the table stays as it is, so languages with only a three-letter code still
  // match themselves.
  for (const auto& [three, two] : threeToTwo)
    if (base == three) return std::string(two);
  return base;
}

namespace {

bool sameLanguage(std::string_view a, std::string_view b) {
  std::string x = baseLanguage(a), y = baseLanguage(b);
  // Two empty identifiers would compare equal, so an unknown language is kept from matching
  // another.
  return !x.empty() && x == y;
}

}  // namespace

std::vector<TranslationPair> pairs(const std::vector<std::string>& modeNames) {
  std::vector<TranslationPair> out;
  for (const std::string& name : modeNames) {
    // "eng-spa" is a pair; "eng-spa-anmor" and the like are steps of one.
    const auto dash = name.find('-');
    if (dash == std::string::npos || name.find('-', dash + 1) != std::string::npos) continue;
    auto source = side(std::string_view(name).substr(0, dash));
    auto target = side(std::string_view(name).substr(dash + 1));
    // Sides are compared after their codes are shortened, so "eng-en" and "pt-pt_BR" are dropped
    // as translating a language into itself.
    if (!source || !target || *source == *target) continue;
    out.push_back({name, *source, *target});
  }
  // pair() takes the first match, so this order decides which of several modes for the same
  // languages is used.
  std::sort(out.begin(), out.end(), [](const TranslationPair& a, const TranslationPair& b) { return a.mode < b.mode; });
  return out;
}

std::vector<std::string> targets(const std::vector<TranslationPair>& pairs) {
  std::vector<std::string> out;
  for (const TranslationPair& p : pairs) out.push_back(p.target);
  std::sort(out.begin(), out.end());
  // unique() removes only neighbouring repeats, which is why the sort comes first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<TranslationPair> pair(const std::vector<TranslationPair>& pairs, std::string_view source,
                                    std::string_view target) {
  // A plain mode ("es-pt") comes before a regional one ("es-pt_BR") by name.
  for (const TranslationPair& p : pairs)
    if (sameLanguage(p.source, source) && sameLanguage(p.target, target)) return p;
  return std::nullopt;
}

std::vector<TranslationPair> route(const std::vector<TranslationPair>& pairs, std::string_view source,
                                   std::string_view target) {
  if (auto direct = pair(pairs, source, target)) return {*direct};
  std::vector<std::string> middles;
  for (const TranslationPair& p : pairs)
    if (sameLanguage(p.source, source) && !sameLanguage(p.target, target)) middles.push_back(p.target);
  std::sort(middles.begin(), middles.end());
  // With "fr-de", "fr-es" and "spa-eng", going from "fr" to "en" tries "de", finds nothing
  // onwards, then returns "fr-es" and "spa-eng" through "es". A middle listed twice is merely
  // tried again.
  for (const std::string& middle : middles) {
    auto first = pair(pairs, source, middle);
    auto second = pair(pairs, middle, target);
    if (first && second) return {*first, *second};
  }
  return {};
}

}  // namespace pictrove::TranslationPairs
