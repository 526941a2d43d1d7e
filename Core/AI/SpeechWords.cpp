/*
 * Turns the recogniser's segments into caption words and tells whether a locale can use the speech
 * model. timedWords drops fillers first, then strips the variant mark from what is left and
 * carries the times over. The locale check stands apart from this and keeps no state.
 */
#include "Core/AI/SpeechWords.h"

#include <algorithm>
#include <cctype>

namespace pictrove::SpeechWords {

namespace {

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

}  // namespace

bool isFiller(std::string_view word) {
  word = trimmed(word);
  // Blank text counts as a filler, which also keeps front and back from being called on an empty
  // view.
  if (word.empty()) return true;
  const char first = word.front(), last = word.back();
  // A lone "+" passes too, being its own first and last character.
  return (first == '<' && last == '>') || (first == '[' && last == ']') || (first == '+' && last == '+');
}

std::string withoutVariantMark(std::string_view word) {
  word = trimmed(word);
  if (word.size() >= 3 && word.back() == ')') {
    const std::size_t open = word.rfind('(');
    // A mark needs a word before it and at least one digit: "read(2)" has open at 4 and 6 < 7, so
    // "read" is left, while "(2)" and "a()" stay whole.
    if (open != std::string_view::npos && open > 0 && open + 2 < word.size() &&
        std::all_of(word.begin() + open + 1, word.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
      word = trimmed(word.substr(0, open));
  }
  return std::string(word);
}

std::vector<TimedText> timedWords(const std::vector<Segment>& segments) {
  std::vector<TimedText> words;
  for (const Segment& segment : segments) {
    if (isFiller(segment.word)) continue;
    std::string word = withoutVariantMark(segment.word);
    if (word.empty()) continue;
    words.push_back({std::move(word), segment.start, std::max(segment.start, segment.end)});
  }
  return words;
}

ProviderAvailability availability(bool modelInstalled, std::string_view localeName, std::string languageName) {
  if (!modelInstalled) return ProviderAvailability::unavailable(ProviderUnavailableReason::notSupportedOnThisMac());
  // Cuts "en_US.UTF-8" to "en" and "C.UTF-8" to "c"; a name without a separator is taken whole.
  const std::string code = lowered(localeName.substr(0, localeName.find_first_of("-_.")));
  // The C locale is the system's own, whose messages are English.
  const bool english = code == modelLanguage || code == "c" || code == "posix";
  if (!english)
    return ProviderAvailability::unavailable(ProviderUnavailableReason::languageNotSupported(std::move(languageName)));
  return ProviderAvailability::available();
}

}  // namespace pictrove::SpeechWords
