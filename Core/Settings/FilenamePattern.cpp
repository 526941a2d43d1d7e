/*
 * Turns a pattern with brace tokens and the facts of one capture into a file name. The pattern is
 * expanded first and cleaned afterwards, so a slash or control character that comes in through a
 * token's value, such as an app name, is replaced like one in the typed text. When nothing is
 * left, the default pattern goes through the same two steps. The extension is joined last, under
 * the byte limit.
 */
#include "Core/Settings/FilenamePattern.h"

#include <cstdio>

#include "Core/Settings/OutputNaming.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove {

namespace {

constexpr std::size_t maxGraphemes = 200;

bool isSpaceOrLineBreak(char32_t c) { return Whitespace::isSpace(c) || Whitespace::isLineBreak(c); }

template <class Predicate>
std::u32string_view trimmed(std::u32string_view text, Predicate drop) {
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

bool isFormatOrControl(char32_t c) {
  // Cc and Cf; the line and paragraph separators are not control characters here.
  return Unicode::isControl(c) && c != U'\u2028' && c != U'\u2029';
}

// Pads with leading zeros and never cuts: padded(7, 2) gives "07", and padded(2024, 2) still gives
// "2024".
std::string padded(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

std::string_view modeWord(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::area: return "Area";
    case CaptureMode::window: return "Window";
    case CaptureMode::fullScreen: return "Full Screen";
  }
  return {};
}

// The replacement of each token, in the order of FilenamePattern::tokens.
std::array<std::string, 13> replacements(const FilenamePattern::Context& context, bool patternHasName) {
  std::string kindWord(fileWord(context.kind));
  std::optional<std::string> smartName;
  if (context.smartName) {
    // Cleaned before it is chosen, so a smart name of only dots or blanks counts as absent and the
    // kind word stands in for it.
    std::string cleaned = FilenamePattern::sanitize(*context.smartName);
    if (!cleaned.empty()) smartName = std::move(cleaned);
  }
  CalendarFields f = context.timeZone.fields(context.date);
  std::string year = padded(f.year, 4);
  // The first value is the smart name only when the pattern has no "{name}"; otherwise it is the
  // kind word, so the smart name is not written twice. The order must match the token array,
  // because expand pairs them by index.
  return {
      patternHasName ? kindWord : smartName.value_or(kindWord),
      year + "-" + padded(f.month, 2) + "-" + padded(f.day, 2),
      padded(f.hour, 2) + "." + padded(f.minute, 2) + "." + padded(f.second, 2),
      context.mode ? std::string(modeWord(*context.mode)) : std::string(),
      context.appName.value_or(""),
      smartName.value_or(kindWord),
      year,
      year.substr(year.size() - 2),
      padded(f.month, 2),
      padded(f.day, 2),
      padded(f.hour, 2),
      padded(f.minute, 2),
      padded(f.second, 2),
  };
}

std::string expand(std::string_view pattern, const FilenamePattern::Context& context) {
  const auto values = replacements(context, pattern.find("{name}") != std::string_view::npos);
  // Walk by user-perceived characters: a brace with a combining mark on it is
  // not a brace.
  const auto chars = Unicode::graphemes(pattern);
  std::string out;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (chars[i] != "{") {
      out += chars[i++];
      continue;
    }
    std::size_t close = i;
    while (close < chars.size() && chars[close] != "}") ++close;
    if (close < chars.size()) {
      std::string candidate;
      for (std::size_t k = i; k <= close; ++k) candidate += chars[k];
      bool replaced = false;
      for (std::size_t t = 0; t < FilenamePattern::tokens.size(); ++t) {
        if (candidate == FilenamePattern::tokens[t]) {
          // A value goes straight to the output and is not scanned again, so an app called
          // "{date}" keeps that text.
          out += values[t];
          i = close + 1;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    // No token matched, so only this brace is written and the walk goes on right after it. In
    // "{{date}" the first candidate is "{{date}", which matches nothing; the second brace then
    // starts "{date}", which expands.
    out += "{";
    ++i;
  }
  return out;
}

}  // namespace

std::string FilenamePattern::sanitize(std::string_view text) {
  std::u32string chars;
  for (char32_t c : Unicode::toUtf32(text)) {
    if (c == U':' || c == U'/')
      chars.push_back(U'-');
    else if (isFormatOrControl(c))
      chars.push_back(U' ');
    else
      chars.push_back(c);
  }

  // Control characters are already spaces by now, so a tab and a newline between two words shrink
  // to one space.
  std::u32string collapsed;
  for (char32_t c : chars)
    if (!(c == U' ' && !collapsed.empty() && collapsed.back() == U' ')) collapsed.push_back(c);

  std::string result = Unicode::toUtf8(trimmed(collapsed, isSpaceOrLineBreak));

  const auto clusters = Unicode::graphemes(result);
  std::size_t dots = 0;
  while (dots < clusters.size() && clusters[dots] == ".") ++dots;
  // The clusters are views into result, so the pointer difference is the byte offset of the first
  // one that is not a dot: 2 for "..a". Text of dots alone is handled apart, since clusters[dots]
  // would then lie past the end.
  if (dots > 0) result = dots == clusters.size() ? std::string() : result.substr(clusters[dots].data() - result.data());

  // Dropping the dots can bring a space to the front, as in ". a", so the ends are trimmed again.
  // The cuts below trim for the same reason at the back.
  result = Whitespace::trimmedSpaces(result);
  if (Unicode::graphemeCount(result) > maxGraphemes) result = Whitespace::trimmedSpaces(Unicode::prefixGraphemes(result, maxGraphemes));
  // Two hundred wide characters can still be more bytes than a file name holds.
  if (result.size() > maxFileNameBytes) result = Whitespace::trimmedSpaces(Unicode::prefixFittingBytes(result, maxFileNameBytes));
  return result;
}

std::string FilenamePattern::baseName(const Context& context) const {
  std::string name = sanitize(expand(pattern, context));
  if (name.empty()) name = sanitize(expand(defaultPattern, context));
  return name;
}

std::string FilenamePattern::fileName(const Context& context, std::string_view fileExtension) const {
  return OutputNaming::fitted(baseName(context), "." + std::string(fileExtension));
}

}  // namespace pictrove
