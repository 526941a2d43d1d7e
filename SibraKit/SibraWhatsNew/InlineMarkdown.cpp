/*
 * Turns a line of inline Markdown into rich text in one pass from left to right. At each position
 * `convert` tries an escape, code, a link and emphasis in that order, and whatever doesn't close
 * is written as a plain character. The words of links and emphasis go through `convert` again, so
 * they can nest, while code and addresses are only escaped.
 */
#include "SibraKit/SibraWhatsNew/InlineMarkdown.h"

#include <cctype>

namespace pictrove::InlineMarkdown {

namespace {

// Both quotes are escaped because addresses are written inside a quoted attribute.
void escapeInto(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) escapeInto(out, c);
  return out;
}

// Bytes from 0x80 up are parts of multi-byte UTF-8 characters and count as letters. A position
// past the end is no word character, so `closing` needn't check.
bool wordCharacter(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  auto c = static_cast<unsigned char>(text[at]);
  return std::isalnum(c) || c >= 0x80;
}

// Only https, with nothing that could end the attribute or hide a space.
bool safeAddress(std::string_view address) {
  // The scheme takes 8 characters, so at least one must follow it.
  if (address.size() <= 8) return false;
  std::string scheme(address.substr(0, 8));
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "https://") return false;
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

std::string convert(std::string_view text);

// The end of the span that `marker` opens at `from`, or npos.
std::size_t closing(std::string_view text, std::size_t from, std::string_view marker) {
  std::size_t at = from;
  while ((at = text.find(marker, at)) != std::string_view::npos) {
    // An underscore before a word character doesn't close: `_snake_case_` closes at its last one.
    bool intraword = marker.front() == '_' && wordCharacter(text, at + marker.size());
    // A single marker doesn't close on half of a double one.
    bool half = marker.size() == 1 && at + 1 < text.size() && text[at + 1] == marker.front();
    if (at > from && !intraword && !half && text[at - 1] != ' ') return at;
    // Steps over both halves of a double marker, so `*a **b** c*` closes at the last star.
    at += half ? 2 : 1;
  }
  return std::string_view::npos;
}

std::string convert(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Before a letter the backslash stays, as in `C:\dir`.
    if (c == '\\' && i + 1 < text.size() && std::ispunct(static_cast<unsigned char>(text[i + 1]))) {
      escapeInto(out, text[i + 1]);
      i += 2;
      continue;
    }
    if (c == '`') {
      std::size_t end = text.find('`', i + 1);
      if (end != std::string_view::npos && end > i + 1) {
        out += "<code>" + escaped(text.substr(i + 1, end - i - 1)) + "</code>";
        i = end + 1;
        continue;
      }
    }
    if (c == '[') {
      std::size_t close = text.find("](", i + 1);
      // The first closing parenthesis ends the address, so an address can't contain one.
      std::size_t end = close == std::string_view::npos ? close : text.find(')', close + 2);
      if (end != std::string_view::npos) {
        std::string words = convert(text.substr(i + 1, close - i - 1));
        std::string_view address = text.substr(close + 2, end - close - 2);
        if (safeAddress(address)) out += "<a href=\"" + escaped(address) + "\">" + words + "</a>";
        else out += words;
        i = end + 1;
        continue;
      }
    }
    if (c == '*' || c == '_') {
      // An underscore inside a word opens nothing, so `snake_case` stays as written; a star may
      // open anywhere.
      bool opensWord = c == '*' || i == 0 || !wordCharacter(text, i - 1);
      std::string_view marker = i + 1 < text.size() && text[i + 1] == c ? text.substr(i, 2) : text.substr(i, 1);
      std::size_t start = i + marker.size();
      if (opensWord && start < text.size() && text[start] != ' ') {
        std::size_t end = closing(text, start, marker);
        if (end != std::string_view::npos) {
          const char* tag = marker.size() == 2 ? "b" : "i";
          out += std::string("<") + tag + ">" + convert(text.substr(start, end - start)) + "</" + tag + ">";
          i = end + marker.size();
          continue;
        }
      }
    }
    escapeInto(out, c);
    ++i;
  }
  return out;
}

}  // namespace

std::string html(std::string_view line) { return convert(line); }

}  // namespace pictrove::InlineMarkdown
