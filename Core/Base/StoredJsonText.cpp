/*
 * Writes JSON values as text with sorted members and escaped slashes. `compact` and `pretty` share
 * one path through the JSON library and differ only in indentation. `string` builds the same text
 * for a lone string by hand, and falls back to the library's path when it meets bad UTF-8, so the
 * two must keep the same escapes.
 */
#include "Core/Base/StoredJsonText.h"

#include <nlohmann/json.hpp>

#include "Core/Base/Utf8Sequence.h"

namespace pictrove::StoredJsonText {

namespace {

// nlohmann::json keeps object members sorted by their bytes.
std::string sortedText(const Json& value, int indent) {
  nlohmann::json sorted = value;
  // With `replace`, bad UTF-8 becomes U+FFFD where the default handler would throw.
  std::string text = sorted.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  // Outside strings JSON text has no "/", so every one is inside a string.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string compact(const Json& value) { return sortedText(value, -1); }

std::string string(std::string_view text, std::string* readBack) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  out += '"';
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8Sequence::length(text, at);
      // The whole text is written anew from its start, and what `out` holds so far is dropped.
      // Parsing the result gives `readBack` the replaced characters too.
      if (length == 0) {
        // Bad UTF-8: written as the JSON library writes it.
        std::string written = sortedText(Json(std::string(text)), -1);
        if (readBack) *readBack = nlohmann::json::parse(written).get<std::string>();
        return written;
      }
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 0xF];
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++at;
  }
  out += '"';
  if (readBack) readBack->assign(text);
  return out;
}

std::string pretty(const Json& value) { return sortedText(value, 2); }

}  // namespace pictrove::StoredJsonText
