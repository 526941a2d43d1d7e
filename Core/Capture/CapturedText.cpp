/*
 * Turns recognised page text into the text to copy and a short form for the toast. outcome()
 * cleans the text line by line and builds two versions side by side, one with line feeds and one
 * on a single line. The single-line version is redacted and then shortened by preview(), and
 * note() wraps the result in quotation marks.
 */
#include "Core/Capture/CapturedText.h"

#include <algorithm>
#include <vector>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Words.h"

namespace pictrove::CapturedText {

Outcome outcome(std::string_view pageText, int previewLength) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // With <= the part after a final line feed is visited too; a missing line feed makes end the
  // text size, so start then passes it and the loop ends.
  while (start <= pageText.size()) {
    std::size_t end = std::min(pageText.find('\n', start), pageText.size());
    std::string line = Words::collapsed(pageText.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  if (lines.empty()) return Outcome::noText();
  std::string text, oneLine;
  for (const auto& line : lines) {
    if (!text.empty()) {
      text += '\n';
      oneLine += ' ';
    }
    text += line;
    oneLine += line;
  }
  // The toast shows the preview: never a secret of the text it copied.
  return Outcome::copied(std::move(text), preview(SensitiveTextDetector::redacted(oneLine, "[hidden]"), previewLength));
}

std::string preview(std::string_view text, int length) {
  // A negative length counts as zero, which shortens every non-empty text.
  std::size_t limit = static_cast<std::size_t>(std::max(length, 0));
  if (Unicode::graphemeCount(text) <= limit) return std::string(text);
  std::string taken;
  std::size_t takenLength = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(' ', start), text.size());
    std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    // One is added for the joining space. With length 10, "Hello big world" takes 5, then 5 + 1 +
    // 3 = 9, and stops at 15, giving "Hello big…"; the ellipsis is not counted.
    std::size_t grown = takenLength + (taken.empty() ? 0 : 1) + Unicode::graphemeCount(word);
    if (grown > limit) break;
    if (!taken.empty()) taken += ' ';
    taken += word;
    takenLength = grown;
  }
  // The first word alone is too long, so it is cut inside: "screenshot" at length 6 becomes
  // "screen…".
  if (taken.empty()) taken = Unicode::prefixGraphemes(text, limit);
  return taken + "\u2026";
}

std::string note(const Outcome& outcome) {
  if (outcome.kind == Outcome::Kind::noText) return "No text found";
  return "Copied \u201C" + outcome.preview + "\u201D";
}

}  // namespace pictrove::CapturedText
