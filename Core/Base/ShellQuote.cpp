/*
 * Builds shell command text out of single-quoted words.
 */
#include "Core/Base/ShellQuote.h"

namespace pictrove::ShellQuote {

std::string quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
  return out;
}

std::string join(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& text : texts) {
    // Even an empty text quotes to two characters, so `out` is empty only before the first word.
    if (!out.empty()) out += ' ';
    out += quote(text);
  }
  return out;
}

}  // namespace pictrove::ShellQuote
