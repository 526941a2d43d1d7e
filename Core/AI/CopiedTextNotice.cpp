#include "Core/AI/CopiedTextNotice.h"

#include <vector>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Base/Unicode.h"

namespace pictrove::CopiedTextNotice {

namespace {

// The line with its white space run together and trimmed.
std::string tidied(std::string_view line) {
  std::string out;
  bool space = false;
  for (char32_t c : Unicode::toUtf32(line)) {
    if (Unicode::isWhitespace(c) || Unicode::isControl(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += Unicode::toUtf8(c);
  }
  return out;
}

}  // namespace

std::string sentence(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (std::string line = tidied(text.substr(start, end - start)); !line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  if (lines.empty()) return "Copied the text";
  // A toast is read over a shoulder and shows in a screen share: what it
  // quotes has its secrets hidden, before it is cut (a cut key is no longer
  // known as one).
  std::string shown = SensitiveTextDetector::redacted(lines.front(), "[hidden]");
  if (Unicode::graphemeCount(shown) > shownCharacters)
    shown = tidied(Unicode::prefixGraphemes(shown, shownCharacters - 1)) + "\u2026";
  const std::string quoted = "\u201C" + shown + "\u201D";
  if (lines.size() == 1) return "Copied " + quoted;
  return "Copied " + std::to_string(lines.size()) + " lines, from " + quoted;
}

}  // namespace pictrove::CopiedTextNotice
