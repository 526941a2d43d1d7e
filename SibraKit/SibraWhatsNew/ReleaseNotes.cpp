/*
 * Finds a version's notes file and sorts its lines into a title, items and paragraphs. `bundled`
 * checks the bytes and hands the text to `parse`, which works on code points so that Unicode line
 * ends count too. Inline Markdown stays in the strings as written.
 */
#include "SibraKit/SibraWhatsNew/ReleaseNotes.h"

#include <fstream>
#include <sstream>

#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// A "\r\n" pair ends two lines, the second one empty, and `parse` skips empty lines.
bool endsLine(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::u32string trimmed(std::u32string_view line) {
  auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
  std::size_t start = 0, end = line.size();
  while (start < end && blank(line[start])) ++start;
  while (end > start && blank(line[end - 1])) --end;
  return std::u32string(line.substr(start, end - start));
}

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xC3 starts 2 bytes, while a stray continuation
    // byte such as 0x80 gives 0 and is refused.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // Keeps the lead byte's own bits, with masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4. C3 A9
    // becomes 3 << 6 | 0x29, which is 0xE9.
    char32_t point = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past Unicode's end.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

ReleaseNotes ReleaseNotes::parse(std::string_view text) {
  ReleaseNotes notes;
  std::u32string all = Unicode::toUtf32(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = start;
    while (end < all.size() && !endsLine(all[end])) ++end;
    std::u32string line = trimmed(std::u32string_view(all).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() == U'#') {
      std::size_t hashes = line.find_first_not_of(U'#');
      std::u32string rest = trimmed(hashes == std::u32string::npos ? U"" : std::u32string_view(line).substr(hashes));
      // The first heading with words wins; later headings are dropped.
      if (!notes.title && !rest.empty()) notes.title = Unicode::toUtf8(rest);
    } else if (line.size() >= 2 && (line[0] == U'-' || line[0] == U'*') && line[1] == U' ') {
      // The space is required, so `*New* icons` stays a paragraph.
      notes.items.push_back(Unicode::toUtf8(trimmed(std::u32string_view(line).substr(2))));
    } else {
      notes.paragraphs.push_back(Unicode::toUtf8(line));
    }
  }
  return notes;
}

std::optional<ReleaseNotes> ReleaseNotes::bundled(std::string_view version, const std::filesystem::path& resources) {
  const std::string name = std::string(version) + ".md";
  // The first file that exists decides: if it is unreadable or empty, the second place isn't
  // tried.
  for (const std::filesystem::path& file : {resources / "ReleaseNotes" / name, resources / name}) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that didn't open leaves the stream failed without reaching its end.
    if (!in.good() && !in.eof()) return std::nullopt;
    std::string text = bytes.str();
    if (!validUtf8(text)) return std::nullopt;
    ReleaseNotes notes = parse(text);
    if (notes.isEmpty()) return std::nullopt;
    return notes;
  }
  return std::nullopt;
}

}  // namespace pictrove
