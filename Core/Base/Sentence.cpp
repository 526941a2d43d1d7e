/*
 * Appends a full stop to text that doesn't end as a sentence, looking past trailing spaces and
 * line breaks.
 */
#include "Core/Base/Sentence.h"

#include <string_view>

namespace pictrove::Sentence {

std::string ended(std::string text) {
  std::string_view rest = text;
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\n')) rest.remove_suffix(1);
  if (rest.empty()) return text;
  // At most one closing mark is looked past, so `(He said "no.")` still gets a stop.
  for (std::string_view closing : {"\u201D", "\u2019", "\"", "'", ")"})
    if (rest.ends_with(closing)) {
      rest.remove_suffix(closing.size());
      break;
    }
  for (std::string_view stop : {".", "!", "?", "\u2026"})
    if (rest.ends_with(stop)) return text;
  text.erase(text.find_last_not_of(" \n") + 1);
  return text + ".";
}

}  // namespace pictrove::Sentence
