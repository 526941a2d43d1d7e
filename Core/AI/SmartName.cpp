/*
 * Turns recognised text into a model request, and the model's reply into a file name or nothing.
 * The reply passes through steps whose order matters: label, emoji, wrapping marks and extension
 * go first, then the sensitive check runs, and only then is the line split into words and cut to
 * length. The letter count and the generic names are tested last, on the name as it would be used.
 */
#include "Core/AI/SmartName.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Settings/FilenamePattern.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"
#include "Core/Base/Words.h"

namespace pictrove::SmartName {

namespace {

constexpr std::array<std::string_view, 5> labels{"file name:", "filename:", "name:", "title:", "suggested name:"};

// Quote and markup characters a model wraps names in.
constexpr std::u32string_view decoration = U"\"'`*_#[]()<>{}\u201C\u201D\u2018\u2019\u00AB\u00BB";
constexpr std::u32string_view endPunctuation = U".,;:!?-";

constexpr std::array<std::string_view, 8> extensions{"png", "jpg", "jpeg", "heic", "gif", "mp4", "mov", "txt"};

// A character made of several code points, such as a quote with a combining mark, never passes and
// so is not trimmed.
bool isSingle(std::string_view character, const std::function<bool(char32_t)>& test) {
  std::u32string scalars = Unicode::toUtf32(character);
  return scalars.size() == 1 && test(scalars.front());
}

// `text` without the characters at either end that pass `strip`.
std::string trimmedCharacters(std::string_view text, const std::function<bool(char32_t)>& strip) {
  auto characters = Unicode::graphemes(text);
  std::size_t first = 0, last = characters.size();
  while (first < last && isSingle(characters[first], strip)) ++first;
  while (last > first && isSingle(characters[last - 1], strip)) --last;
  // Also keeps empty input from indexing characters[last - 1] below.
  if (first == last) return {};
  const char* begin = characters[first].data();
  const char* end = characters[last - 1].data() + characters[last - 1].size();
  return std::string(begin, end);
}

bool inSet(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

bool isEmojiCharacter(std::string_view character) {
  return std::ranges::any_of(Unicode::toUtf32(character), [](char32_t c) {
    // Digits, # and * have Unicode's Emoji property too; the lower bound keeps them in names.
    return Unicode::isEmojiPresentation(c) || (Unicode::isEmoji(c) && c >= 0x238D);
  });
}

std::string withoutLabels(std::string line) {
  for (std::string_view label : labels) {
    // Cut by characters, not bytes, since lower-casing can change the byte length: "File Name:
    // Login" loses 10 characters and keeps " Login", whose space is trimmed later.
    if (Unicode::lowercased(line).starts_with(label))
      line = std::string(line.substr(Unicode::prefixGraphemes(line, Unicode::graphemeCount(label)).size()));
  }
  return line;
}

std::string withoutExtension(const std::string& line) {
  std::size_t period = line.rfind('.');
  if (period == std::string::npos) return line;
  std::string_view after = std::string_view(line).substr(period + 1);
  if (Unicode::graphemeCount(after) > 4) return line;
  if (std::ranges::find(extensions, Unicode::lowercased(after)) == extensions.end()) return line;
  return line.substr(0, period);
}

// At most `maximumLength` characters: whole words while they fit, else the
// first word cut.
std::string fitted(const std::vector<std::string>& words) {
  std::string joined = Words::joined(words);
  if (Unicode::graphemeCount(joined) <= maximumLength) return joined;
  std::string name;
  for (const std::string& word : words) {
    std::string longer = name.empty() ? word : name + " " + word;
    // Words of 30 and 29 characters make 60 with the space and fit; 30 and 30 make 61, so only the
    // first stays. Later, shorter words are not tried.
    if (Unicode::graphemeCount(longer) > maximumLength) break;
    name = std::move(longer);
  }
  return name.empty() ? Unicode::prefixGraphemes(joined, maximumLength) : name;
}

}  // namespace

std::optional<std::string> prompt(std::string_view recognizedText, bool hideSensitive) {
  // Redacted before the text is cut to length, since a secret cut in two might no longer match.
  std::string text = hideSensitive ? SensitiveTextDetector::redacted(recognizedText, " ") : std::string(recognizedText);
  text = Whitespace::nonEmptyLines(text);
  if (Unicode::letterCount(text) < 3) return std::nullopt;
  return "Text in the screenshot:\n" + Unicode::prefixGraphemes(text, maximumPromptText);
}

std::optional<std::string> sanitize(std::string_view reply, bool hideSensitive) {
  std::string line;
  for (const std::string& piece : Whitespace::lines(reply)) {
    line = Whitespace::trimmedSpaces(piece);
    if (!line.empty()) break;
  }
  if (line.empty()) return std::nullopt;

  line = withoutLabels(std::move(line));

  // Emoji go before the trimming, which would otherwise stop at one standing outside the quotes.
  std::string kept;
  for (std::string_view character : Unicode::graphemes(line))
    if (!isEmojiCharacter(character)) kept += character;

  auto decorationOrSpace = [](char32_t c) { return inSet(decoration, c) || Whitespace::isSpace(c); };
  // The extension shows only once the marks around it are gone: **"Login.png"** becomes Login.png,
  // then Login.
  line = withoutExtension(trimmedCharacters(kept, decorationOrSpace));
  line = trimmedCharacters(line, [&](char32_t c) { return inSet(endPunctuation, c) || decorationOrSpace(c); });

  // Checked while underscores are still there: prefixes such as "ghp_" would not match after the
  // replacement below.
  if (hideSensitive && SensitiveTextDetector::containsSensitive(line)) return std::nullopt;

  line = FilenamePattern::sanitize(line);
  std::ranges::replace(line, '_', ' ');
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t space = line.find(' ', start);
    if (space == std::string::npos) space = line.size();
    // Runs of spaces give empty pieces, which are skipped; words past the limit are dropped.
    if (space > start && words.size() < maximumWords) words.push_back(line.substr(start, space - start));
    start = space + 1;
  }

  // Dropping words can leave a dash or comma at the end, so the ends are trimmed once more.
  std::string name = trimmedCharacters(fitted(words), [](char32_t c) {
    return inSet(endPunctuation, c) || Whitespace::isSpace(c);
  });
  if (Unicode::letterCount(name) < 2) return std::nullopt;
  if (std::ranges::find(generic, Unicode::lowercased(name)) != generic.end()) return std::nullopt;
  return name;
}

}  // namespace pictrove::SmartName
