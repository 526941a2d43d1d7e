/*
 * Reads an XML property list by recursive descent over one string view. parse hands the text to a
 * Reader, whose document method skips the prolog, accepts an optional plist wrapper and requires
 * that nothing follows the single value. value chooses the reading by element name; for containers
 * it calls dictionary or array, which call value again one level deeper. The methods share one
 * cursor and on success leave it just after what they consumed, so the order of calls is the
 * grammar. A failure travels up as nullopt, without a partial result.
 */
#include "Core/Import/PropertyListXml.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Core/Base/Unicode.h"

namespace pictrove::PropertyListXml {
namespace {

// The outermost value has depth 0, so a value at depth 512 still reads and one at 513 fails.
// Without a bound the input would decide how much stack the recursion takes.
constexpr int deepestNesting = 512;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Holds a view of the text, not a copy, so the text must outlive the Reader. One Reader serves one
// document call.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<PropertyList> document() {
    skipMisc();
    std::string name;
    bool empty = false;
    // The first openTag only finds out the name. A bare value needs its own tag again, so the
    // cursor goes back here before value runs.
    std::size_t mark = pos_;
    if (!openTag(name, empty)) return std::nullopt;
    std::optional<PropertyList> result;
    if (name == "plist") {
      // One value inside <plist>…</plist>.
      if (empty) return std::nullopt;
      skipMisc();
      result = value(0);
      if (!result) return std::nullopt;
      skipMisc();
      if (!closeTag("plist")) return std::nullopt;
    } else {
      pos_ = mark;  // a bare value without the <plist> wrapper
      result = value(0);
      if (!result) return std::nullopt;
    }
    skipMisc();
    // An unterminated comment after the value fails here too: it leaves pos_ at the size plus one,
    // which is not equal to the size.
    if (pos_ != text_.size()) return std::nullopt;
    return result;
  }

 private:
  std::string_view text_;
  // Runs up to the size of the text; skipMisc sets it one further to mark input that cannot be
  // read on.
  std::size_t pos_ = 0;

  // Past the end (an unterminated comment leaves pos_ there) nothing starts.
  bool startsWith(std::string_view s) const { return pos_ <= text_.size() && text_.substr(pos_, s.size()) == s; }

  // Leaves pos_ unchanged when the end mark is not found, so the caller chooses how to fail.
  bool skipPast(std::string_view end) {
    std::size_t found = text_.find(end, pos_);
    if (found == std::string_view::npos) return false;
    pos_ = found + end.size();
    return true;
  }

  // White space, comments, the XML declaration and the document type.
  void skipMisc() {
    for (;;) {
      while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
      if (startsWith("<!--")) {
        if (!skipPast("-->")) pos_ = text_.size() + 1;
      } else if (startsWith("<?")) {
        if (!skipPast("?>")) pos_ = text_.size() + 1;
      } else if (startsWith("<!DOCTYPE")) {
        // Declarations between square brackets carry their own '>', so only one outside the
        // brackets ends the document type. In "[<!ENTITY a 'b'>]>" the first '>' is met at bracket
        // depth 1 and passed, the second at depth 0.
        int brackets = 0;
        while (pos_ < text_.size()) {
          char c = text_[pos_++];
          if (c == '[') ++brackets;
          else if (c == ']') --brackets;
          else if (c == '>' && brackets <= 0) break;
        }
      } else {
        return;
      }
      if (pos_ > text_.size()) return;  // unterminated: nothing more reads
    }
  }

  // "<name attr='…'>" or "<name/>"; attributes are passed over.
  bool openTag(std::string& name, bool& empty) {
    if (pos_ >= text_.size() || text_[pos_] != '<') return false;
    std::size_t start = ++pos_;
    while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != '>' && text_[pos_] != '/') ++pos_;
    name.assign(text_.substr(start, pos_ - start));
    // At a closing tag the '/' ends the name at once, so the name is empty and the call fails.
    // dictionary and array therefore look for "</" first.
    if (name.empty()) return false;
    // Holds the quote character that opened an attribute value; until the same one returns, a '>'
    // is plain text.
    char quote = 0;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        // Only a slash directly before '>' makes the element empty: in "<true/>" the '>' is at 6
        // and the slash at 5.
        empty = pos_ > start && text_[pos_ - 1] == '/';
        ++pos_;
        return true;
      }
      ++pos_;
    }
    return false;
  }

  bool closeTag(std::string_view name) {
    if (!startsWith("</")) return false;
    pos_ += 2;
    if (!startsWith(name)) return false;
    pos_ += name.size();
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    // Keeps longer names from matching: "</dictx>" passes the prefix test for "dict" and fails
    // here.
    if (pos_ >= text_.size() || text_[pos_] != '>') return false;
    ++pos_;
    return true;
  }

  static bool appendEntity(std::string_view entity, std::string& out) {
    if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "amp") out += '&';
    else if (entity == "quot") out += '"';
    else if (entity == "apos") out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      // "#x41" gives the digits "41" in base 16, code 65, the letter A; "#65" gives the same in
      // base 10.
      bool hex = entity[1] == 'x' || entity[1] == 'X';
      std::string_view digits = entity.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      // from_chars reports success even if it stops early, so end must be compared as well. XML
      // forbids code 0, and surrogates or codes past 0x10FFFF have no valid UTF-8 form.
      if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || code == 0 ||
          code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
      out += Unicode::toUtf8(static_cast<char32_t>(code));
    } else {
      return false;
    }
    return true;
  }

  // Character data up to "</name>", entities and CDATA sections resolved.
  std::optional<std::string> textUntilClose(std::string_view name) {
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) return std::nullopt;
      char c = text_[pos_];
      if (c == '<') {
        if (startsWith("<![CDATA[")) {
          // The 9 is the length of the opening mark and the 3 below that of "]]>". For
          // "<![CDATA[a]]>" at position 0, start is 9, pos_ becomes 13 and the length is 1.
          std::size_t start = pos_ + 9;
          if (!skipPast("]]>")) return std::nullopt;
          out.append(text_.substr(start, pos_ - 3 - start));
        } else if (startsWith("<!--")) {
          if (!skipPast("-->")) return std::nullopt;
        } else {
          // Any other '<' must begin the closing tag, so a child element inside text fails.
          if (!closeTag(name)) return std::nullopt;
          // The text grows byte by byte, so UTF-8 is looked at only once it is complete; a
          // half-copied character would seem broken.
          out = Unicode::validUtf8(out);
          return out;
        }
      } else if (c == '&') {
        std::size_t semicolon = text_.find(';', pos_);
        if (semicolon == std::string_view::npos || !appendEntity(text_.substr(pos_ + 1, semicolon - pos_ - 1), out))
          return std::nullopt;
        pos_ = semicolon + 1;
      } else {
        out += c;
        ++pos_;
      }
    }
  }

  // The cursor must stand on the '<' of the value's tag, which is why callers run skipMisc first.
  std::optional<PropertyList> value(int depth) {
    if (depth > deepestNesting) return std::nullopt;
    std::string name;
    bool empty = false;
    if (!openTag(name, empty)) return std::nullopt;
    if (name == "true" || name == "false") {
      if (!empty && !closeTag(name)) return std::nullopt;
      return PropertyList(name == "true");
    }
    if (name == "dict") return empty ? PropertyList(PropertyList::Dictionary{}) : dictionary(depth);
    if (name == "array") return empty ? PropertyList(PropertyList::Array{}) : array(depth);

    // Stays empty for a form like "<string/>". That is a valid string or data value, but integer
    // and real reject empty text.
    std::string content;
    if (!empty) {
      auto text = textUntilClose(name);
      if (!text) return std::nullopt;
      content = std::move(*text);
    }
    if (name == "string") return PropertyList(std::move(content));
    if (name == "integer") {
      auto number = integer(content);
      if (!number) return std::nullopt;
      return PropertyList(*number);
    }
    if (name == "real") {
      auto number = real(content);
      if (!number) return std::nullopt;
      return PropertyList(*number);
    }
    if (name == "data") {
      auto bytes = base64(content);
      if (!bytes) return std::nullopt;
      return PropertyList(std::move(*bytes));
    }
    if (name == "date") {
      auto date = Iso8601::parse(Unicode::trimmed(content));
      if (!date) return std::nullopt;
      return PropertyList(*date);
    }
    return std::nullopt;
  }

  // The opening tag is already consumed. A key without a value fails, because value then meets the
  // closing tag.
  std::optional<PropertyList> dictionary(int depth) {
    PropertyList::Dictionary entries;
    for (;;) {
      skipMisc();
      if (startsWith("</")) {
        if (!closeTag("dict")) return std::nullopt;
        return PropertyList(std::move(entries));
      }
      std::string name;
      bool empty = false;
      if (!openTag(name, empty) || name != "key") return std::nullopt;
      std::string key;
      if (!empty) {
        auto text = textUntilClose("key");
        if (!text) return std::nullopt;
        key = std::move(*text);
      }
      skipMisc();
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      entries.insert_or_assign(std::move(key), std::move(*item));  // a repeated key: the last one holds
    }
  }

  std::optional<PropertyList> array(int depth) {
    PropertyList::Array items;
    for (;;) {
      skipMisc();
      if (startsWith("</")) {
        if (!closeTag("array")) return std::nullopt;
        return PropertyList(std::move(items));
      }
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
  }

  // Decimal or 0x hexadecimal, with an optional sign; values up to the
  // unsigned 64-bit range keep their bit pattern.
  static std::optional<std::int64_t> integer(std::string_view text) {
    std::string trimmed = Unicode::trimmed(text);
    std::string_view s = trimmed;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    int base = 10;
    // "0x" alone is too short for this branch, is read as decimal and fails at the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (negative) {
      // The negative range reaches one further than the positive, to a magnitude of 2^63. The
      // subtraction is unsigned so that it wraps: "-5" gives 2^64 - 5, whose bits are -5 as a
      // signed number.
      if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return std::nullopt;
      return static_cast<std::int64_t>(0 - magnitude);
    }
    // 18446744073709551615 comes out as -1.
    return static_cast<std::int64_t>(magnitude);
  }

  static std::optional<double> real(std::string_view text) {
    std::string trimmed = Unicode::lowercased(Unicode::trimmed(text));
    if (trimmed == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (trimmed == "inf" || trimmed == "+inf" || trimmed == "infinity" || trimmed == "+infinity")
      return std::numeric_limits<double>::infinity();
    if (trimmed == "-inf" || trimmed == "-infinity") return -std::numeric_limits<double>::infinity();
    std::string_view s = trimmed;
    // from_chars takes a leading minus but not a plus.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double number = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), number);
    // A number out of range, such as "1e999", is an error here and does not become infinity.
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return number;
  }

  static std::optional<PropertyList::Data> base64(std::string_view text) {
    PropertyList::Data bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    bool padded = false;
    for (char c : text) {
      if (isSpace(c)) continue;
      if (c == '=') {
        padded = true;
        continue;
      }
      int v;
      if (c >= 'A' && c <= 'Z') v = c - 'A';
      else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
      else if (c >= '0' && c <= '9') v = c - '0' + 52;
      else if (c == '+') v = 62;
      else if (c == '/') v = 63;
      else return std::nullopt;
      if (padded) return std::nullopt;  // data after the padding
      // Six bits enter at a time and a byte leaves once eight are there. For "TWFu", 19 and 22
      // give 1238 with 12 bits; 1238 >> 4 is 77, the letter M, and the low 4 bits, value 6, wait
      // for the next character.
      buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
        buffer &= (1u << bits) - 1;
      }
    }
    return bytes;
  }
};

}  // namespace

std::optional<PropertyList> parse(std::string_view text) { return Reader(text).document(); }

}  // namespace pictrove::PropertyListXml
