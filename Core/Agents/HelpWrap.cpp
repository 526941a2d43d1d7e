#include "Core/Agents/HelpWrap.h"

#include <vector>

namespace pictrove::HelpWrap {

namespace {

// Columns of UTF-8 text: one per code point.
std::size_t columns(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Where a continuation starts: under the description, else under the indentation.
std::size_t hangingIndent(std::string_view line, std::size_t width) {
  std::size_t indent = line.find_first_not_of(' ');
  if (indent == std::string_view::npos) return 0;
  std::size_t gap = line.find("  ", indent);
  if (gap != std::string_view::npos) {
    std::size_t description = line.find_first_not_of(' ', gap);
    // A description pushed past half the width would leave it no room.
    if (description != std::string_view::npos && columns(line.substr(0, description)) <= width / 2)
      return columns(line.substr(0, description));
  }
  return columns(line.substr(0, indent));
}

void wrapLine(std::string_view line, std::size_t width, std::string& out) {
  if (columns(line) <= width) {
    out += line;
    return;
  }
  if (line.find_first_not_of(' ') == std::string_view::npos) {
    out += line;
    return;
  }
  std::size_t indent = hangingIndent(line, width);
  // The line's own start, spaces kept, up to its first word.
  std::size_t lead = line.find_first_not_of(' ');
  std::string current(line.substr(0, lead));
  std::size_t used = lead;
  bool empty = true;
  std::size_t at = lead;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    std::string_view word = line.substr(at, end - at);
    // The spaces before the word, as written (two before a description).
    std::size_t next = line.find_first_not_of(' ', end);
    std::string_view spaces = line.substr(end, (next == std::string_view::npos ? line.size() : next) - end);
    std::size_t wordColumns = columns(word);
    if (!empty && used + wordColumns > width) {
      while (!current.empty() && current.back() == ' ') current.pop_back();
      out += current;
      out += '\n';
      current.assign(indent, ' ');
      used = indent;
      empty = true;
    }
    current += word;
    used += wordColumns;
    empty = false;
    if (next == std::string_view::npos) break;
    current += spaces;
    used += spaces.size();
    at = next;
  }
  // Trailing spaces of a broken line carry nothing.
  while (!current.empty() && current.back() == ' ') current.pop_back();
  out += current;
}

}  // namespace

std::string wrapped(std::string_view text, std::size_t width) {
  if (width == 0) width = defaultWidth;
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    wrapLine(line, width, out);
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace pictrove::HelpWrap
