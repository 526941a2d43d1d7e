/*
 * Classifies, trims and splits text by code point: UTF-8 is decoded to UTF-32, cut there and
 * encoded again, so invalid sequences come out as U+FFFD. Cleaning up lines chains the splitter
 * and the trimmer.
 */
#include "Core/Base/Whitespace.h"

#include "Core/Base/Unicode.h"

namespace pictrove::Whitespace {

// The tab is itself a control character, so it is let in by name; excluding the other controls
// keeps line breaks out.
bool isSpace(char32_t c) { return c == U'\t' || (Unicode::isWhitespace(c) && !Unicode::isControl(c)); }

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == U'\u2028' || c == U'\u2029'; }

std::string trimmedSpaces(std::string_view text) {
  std::u32string chars = Unicode::toUtf32(text);
  std::u32string_view view(chars);
  while (!view.empty() && isSpace(view.front())) view.remove_prefix(1);
  while (!view.empty() && isSpace(view.back())) view.remove_suffix(1);
  return Unicode::toUtf8(view);
}

std::vector<std::string> lines(std::string_view text) {
  std::u32string chars = Unicode::toUtf32(text);
  std::vector<std::string> out;
  std::size_t start = 0;
  // Running one step past the end emits the last line. Empty text gives one empty line, and "a\n"
  // gives "a" and an empty line.
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i < chars.size() && !isLineBreak(chars[i])) continue;
    out.push_back(Unicode::toUtf8(std::u32string_view(chars).substr(start, i - start)));
    // The bounds test comes first because i may already equal the size here.
    if (i + 1 < chars.size() && chars[i] == U'\r' && chars[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  return out;
}

std::string nonEmptyLines(std::string_view text) {
  std::string out;
  for (const std::string& line : lines(text)) {
    std::string trimmed = trimmedSpaces(line);
    if (trimmed.empty()) continue;
    if (!out.empty()) out += '\n';
    out += trimmed;
  }
  return out;
}

}  // namespace pictrove::Whitespace
