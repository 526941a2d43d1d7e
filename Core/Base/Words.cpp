/*
 * Splits text into words by grapheme cluster and joins pieces again; collapsing white space is the
 * one after the other. Working on clusters keeps combining marks with their base character.
 */
#include "Core/Base/Words.h"

#include "Core/Base/Unicode.h"

namespace pictrove::Words {

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  for (std::string_view g : Unicode::graphemes(text)) {
    std::u32string scalars = Unicode::toUtf32(g);
    if (!scalars.empty() && Unicode::isWhitespace(scalars.front())) {
      if (!current.empty()) out.push_back(std::move(current));
      // A moved-from string has no specified content, so it is cleared before the next word.
      current.clear();
    } else {
      current += g;
    }
  }
  // A word that runs to the end has no white space after it to push it.
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::string collapsed(std::string_view text) { return joined(split(text)); }

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += separator;
    out += pieces[i];
  }
  return out;
}

}  // namespace pictrove::Words
