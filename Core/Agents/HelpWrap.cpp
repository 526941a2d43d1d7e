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

// Lays `line` out in `width`, breaking between words; continuation lines
// start `indent` spaces in.
void fill(std::string_view line, std::size_t width, std::size_t indent, std::string& out) {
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
    // The spaces before the next word, as written (two before a description).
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
  while (!current.empty() && current.back() == ' ') current.pop_back();
  out += current;
}

void wrapLine(std::string_view line, std::size_t width, std::string& out) {
  std::size_t indent = line.find_first_not_of(' ');
  if (columns(line) <= width || indent == std::string_view::npos) {
    out += line;
    return;
  }
  std::size_t gap = line.find("  ", indent);
  std::size_t description = gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
  if (description == std::string_view::npos) return fill(line, width, columns(line.substr(0, indent)), out);
  std::size_t descriptionColumn = columns(line.substr(0, description));
  // A term with its description beside it: the description goes on under itself.
  if (descriptionColumn <= width / 2) return fill(line, width, descriptionColumn, out);
  // A term too wide for that: the description starts on a line of its own, further in.
  std::size_t further = columns(line.substr(0, indent)) + 4;
  fill(line.substr(0, gap), width, further, out);
  out += '\n';
  fill(std::string(further, ' ') + std::string(line.substr(description)), width, further, out);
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
