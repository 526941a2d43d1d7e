#pragma once
// Text rules over ICU: user-perceived characters, categories, folding.
// All strings are UTF-8; invalid sequences read as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::Unicode {

// The grapheme clusters of `text`, as views into it.
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters.
std::string prefixGraphemes(std::string_view text, std::size_t count);

// The longest prefix of whole grapheme clusters that fits in `maxBytes` bytes.
std::string prefixFittingBytes(std::string_view text, std::size_t maxBytes);

// Code points.
std::u32string toUtf32(std::string_view text);
std::string toUtf8(std::u32string_view text);
std::string toUtf8(char32_t codePoint);

// General categories of a code point.
bool isLetter(char32_t c);
bool isDigit(char32_t c);           // decimal digit (Nd)
bool isAlphanumeric(char32_t c);    // letter, mark or number
bool isNumber(char32_t c);          // N*
bool isWhitespace(char32_t c);      // White_Space property
bool isPunctuation(char32_t c);     // P*
bool isSymbol(char32_t c);          // S*
bool isControl(char32_t c);         // Cc, Cf, Zl, Zp
bool isMark(char32_t c);            // M*
bool isUppercase(char32_t c);
bool isAlphabetic(char32_t c);        // Alphabetic property
bool hasNumericType(char32_t c);      // Numeric_Type other than None
bool isEmoji(char32_t c);             // Emoji property
bool isEmojiPresentation(char32_t c); // Emoji_Presentation property
// Grapheme break class Other or Control: a character boundary on both sides
// unless a neighbour's own class joins it (a mark after it, say).
bool breaksAround(char32_t c);

// User-perceived characters whose first code point is alphabetic.
std::size_t letterCount(std::string_view text);

// Locale-independent case mappings and full case folding.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
std::string caseFolded(std::string_view text);

// Canonical decomposition with combining marks removed ("é" → "e").
std::string withoutDiacritics(std::string_view text);

// Normalisation forms C and D.
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// `text` with each invalid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// ISO 8859-1 bytes as UTF-8.
std::string fromLatin1(std::string_view bytes);

// Leading and trailing white space and line breaks removed.
std::string trimmed(std::string_view text);

// Leading and trailing space separators (Zs) and tabs removed; line breaks stay.
std::string trimmedBlanks(std::string_view text);

// Full-width and half-width forms replaced by their ordinary forms ("Ａ" → "A").
std::string widthFolded(std::string_view text);

}  // namespace pictrove::Unicode
