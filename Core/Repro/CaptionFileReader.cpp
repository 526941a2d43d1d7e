/*
 * Reads caption text line by line while keeping at most one cue open. A line with "-->" opens a
 * cue when both of its times parse, the lines after it are unescaped and added to that cue, and a
 * blank line, another timing line or the end of the text closes it. Text met while no cue is open
 * is dropped, so headers and cue numbers need no rules of their own.
 */
#include "Core/Repro/CaptionFileReader.h"

#include <charconv>
#include <optional>
#include <string>

#include "Core/Base/Whitespace.h"

namespace pictrove::CaptionFormatter {

namespace {

// The rest after the last separator is a piece too, so without dropEmpty even an empty text gives
// one piece and parts[0] exists for the caller. The separator must not be empty, or start would
// stop advancing.
std::vector<std::string> split(std::string_view text, std::string_view separator, bool dropEmpty) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    std::string_view piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (!(dropEmpty && piece.empty())) out.emplace_back(piece);
    if (at == std::string_view::npos) break;
    start = at + separator.size();
  }
  return out;
}

// A plain decimal: optional sign, digits, optional fraction.
std::optional<double> decimal(std::string_view text) {
  std::size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t body = i;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      ++digits;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  double value = 0;
  // from_chars takes a minus but no plus, so parsing starts behind the sign and the return applies
  // it.
  auto result = std::from_chars(text.data() + body, text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return text[0] == '-' ? -value : value;
}

// SubRip's decimal comma becomes a point, then the pieces are folded in base 60: "00:01:02,500"
// runs through 0, 1 and 62.5 seconds. Hours may be left out.
std::optional<double> time(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  auto pieces = split(text, ":", true);
  if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
  double total = 0;
  for (const auto& piece : pieces) {
    auto value = decimal(piece);
    if (!value) return std::nullopt;
    total = total * 60 + *value;
  }
  return total;
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  return out.append(text.substr(start));
}

}  // namespace

std::vector<CaptionCue> cues(std::string_view fromCaptionFile) {
  std::vector<CaptionCue> out;
  std::optional<CaptionCue> open;
  auto emit = [&] {
    // A cue without text lines is dropped here.
    if (open && !open->lines.empty()) out.push_back(std::move(*open));
    open.reset();
  };
  for (const std::string& rawLine : Whitespace::lines(fromCaptionFile)) {
    const std::string line = Whitespace::trimmedSpaces(rawLine);
    if (line.empty()) {
      emit();
    } else if (line.find("-->") != std::string::npos) {
      // Closing first lets a timing line follow text without a blank line; if its own times don't
      // parse, no cue is open and its text is skipped.
      emit();
      auto parts = split(line, "-->", false);
      std::string startText = Whitespace::trimmedSpaces(parts[0]);
      std::string endText;
      if (parts.size() == 2) {
        // Only the first word after the arrow is the end time; cue settings may follow it.
        auto words = split(Whitespace::trimmedSpaces(parts[1]), " ", true);
        if (!words.empty()) endText = words[0];
      }
      auto start = time(startText), end = time(endText);
      if (start && end) open = CaptionCue{*start, *end, {}};
    } else if (open) {
      // "&amp;" goes last, so "&amp;lt;" ends as the text "&lt;" and not as "<".
      open->lines.push_back(replacingAll(replacingAll(replacingAll(line, "&lt;", "<"), "&gt;", ">"), "&amp;", "&"));
    }
  }
  // The last cue may have no blank line after it.
  emit();
  return out;
}

}  // namespace pictrove::CaptionFormatter
