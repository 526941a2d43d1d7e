/*
 * Splits, measures, classifies, cases and normalizes UTF-8 text with ICU's character data. What
 * counts as one character for the person is decided in `boundaries`, which tries a cheap scan
 * before ICU's break iterator; the grapheme functions cut the text at its offsets. Functions that
 * look at single code points go through `toUtf32` and back, which puts U+FFFD in place of
 * malformed bytes. Lengths and offsets pass through ICU as 32-bit integers.
 */
#include "Core/Base/Unicode.h"

#include <memory>
#include <optional>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace pictrove::Unicode {

namespace {

// ICU puts U+FFFD in place of malformed bytes, so the casing and normalizing functions built on
// this don't give such bytes back.
icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Byte offsets of the code points of well-formed `text` when each one is a
// character of its own: every code point's break class is Other, Control, CR
// or LF (no mark, joiner, prefix, Hangul jamo or flag half), so the only pair
// that holds together is CR LF. Empty when the full rules are needed.
std::vector<std::size_t> simpleBoundaries(std::string_view text) {
  std::vector<std::size_t> out{0};
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  UChar32 previous = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return {};
    // ASCII needs no lookup, since its characters are all Other, Control, CR or LF.
    if (c >= 0x80) {
      const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
      if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL) return {};
    }
    // The LF moves the boundary set after the CR instead of adding one: "a\r\nb" gives 0, 1, 3, 4.
    if (previous == '\r' && c == '\n') {
      out.back() = static_cast<std::size_t>(i);
    } else {
      out.push_back(static_cast<std::size_t>(i));
    }
    previous = c;
  }
  return out;
}

// Byte offsets of grapheme boundaries, first 0, last text.size().
std::vector<std::size_t> boundaries(std::string_view text) {
  std::vector<std::size_t> out{0};
  if (text.empty()) return out;
  // A scan that succeeds holds at least the leading 0, so an empty result can only mean that it
  // gave up.
  if (auto simple = simpleBoundaries(text); !simple.empty()) return simple;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    utext_close(ut);
    // Without break data, fall back to code points.
    std::size_t i = 0;
    while (i < text.size()) {
      UChar32 c;
      int32_t at = static_cast<int32_t>(i);
      U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
      i = static_cast<std::size_t>(at);
      out.push_back(i);
    }
    return out;
  }
  it->setText(ut, status);
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(static_cast<std::size_t>(b));
  utext_close(ut);
  // Callers rely on the last offset being the end of the text.
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

}  // namespace

// The views point into `text`, which must outlive them.
std::vector<std::string_view> graphemes(std::string_view text) {
  auto b = boundaries(text);
  std::vector<std::string_view> out;
  out.reserve(b.size());
  for (std::size_t i = 1; i < b.size(); ++i) out.push_back(text.substr(b[i - 1], b[i] - b[i - 1]));
  return out;
}

// There is one more boundary than there are characters; empty text has the single boundary 0 and
// so counts 0.
std::size_t graphemeCount(std::string_view text) { return boundaries(text).size() - 1; }

std::string prefixGraphemes(std::string_view text, std::size_t count) {
  auto b = boundaries(text);
  // Three characters have four boundaries, so a count of 3 or more returns the whole text and a
  // count of 2 cuts at b[2].
  if (count + 1 >= b.size()) return std::string(text);
  return std::string(text.substr(0, b[count]));
}

std::string prefixFittingBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  auto b = boundaries(text);
  std::size_t end = 0;
  // Offsets ascend, so the last one within the limit wins. An "a" and a four-byte emoji have
  // boundaries 0, 1 and 5; with a limit of 3 only "a" is kept. When the first character alone is
  // too long, the result is empty.
  for (std::size_t offset : b) {
    if (offset > maxBytes) break;
    end = offset;
  }
  return std::string(text.substr(0, end));
}

std::u32string toUtf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  int32_t i = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string toUtf8(char32_t c) {
  char buffer[4];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, static_cast<UChar32>(c), error);
  // Surrogates and values past U+10FFFF have no UTF-8 form; these bytes are U+FFFD.
  if (error) return "\xEF\xBF\xBD";
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out += toUtf8(c);
  return out;
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool isDigit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }
// Marks count too, so the accents of decomposed letters pass along with letters and numbers.
bool isAlphanumeric(char32_t c) {
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}
bool isNumber(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }
bool isWhitespace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
bool isPunctuation(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0; }
bool isSymbol(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0; }
// Wider than the control category: format characters such as the zero-width joiner, and the line
// and paragraph separators, pass as well.
bool isControl(char32_t c) {
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)) != 0;
}
bool isMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }
bool isUppercase(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }
bool isAlphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }
// Also true for characters that are numbers by value but letters by category, such as 五, which
// `isNumber` turns down.
bool hasNumericType(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isEmoji(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI); }
// The same test `simpleBoundaries` applies past ASCII. CR and LF have break classes of their own,
// so both give false here.
bool breaksAround(char32_t c) {
  const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_OTHER || kind == U_GCB_CONTROL;
}
bool isEmojiPresentation(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

// Counts characters as the person sees them, judged by their first code point: an "e" with a
// combining accent is one letter.
std::size_t letterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::string_view g : graphemes(text)) {
    std::u32string scalars = toUtf32(g);
    if (!scalars.empty() && isAlphabetic(scalars.front())) ++count;
  }
  return count;
}

namespace {

// ASCII maps onto ASCII in the root locale. Key names and file extensions,
// cased at the start, then never bring up ICU's locales.
std::optional<std::string> asciiCased(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
  }
  return out;
}

}  // namespace

// The root locale keeps the result the same whatever language the machine is set to, so "I"
// becomes "i" even on a Turkish one.
std::string lowercased(std::string_view text) {
  if (auto ascii = asciiCased(text, 'A', 'a')) return *ascii;
  return utf8(fromUtf8(text).toLower(icu::Locale::getRoot()));
}
std::string uppercased(std::string_view text) {
  if (auto ascii = asciiCased(text, 'a', 'A')) return *ascii;
  return utf8(fromUtf8(text).toUpper(icu::Locale::getRoot()));
}
// Full folding, for comparing rather than showing, can lengthen text: "ß" becomes "ss".
std::string caseFolded(std::string_view text) { return utf8(fromUtf8(text).foldCase()); }

std::string nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  // Without ICU's normalization data the text comes back as it was.
  if (U_FAILURE(status)) return std::string(text);
  return utf8(n->normalize(fromUtf8(text), status));
}

std::string nfd(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  return utf8(n->normalize(fromUtf8(text), status));
}

// Decomposing first splits "é" into "e" and its accent, which is then dropped as a nonspacing
// mark. Recomposing at the end joins what else was split, such as Hangul syllables. Spacing marks
// are kept.
std::string withoutDiacritics(std::string_view text) {
  std::u32string decomposed = toUtf32(nfd(text));
  std::u32string kept;
  kept.reserve(decomposed.size());
  for (char32_t c : decomposed)
    if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_MN_MASK) == 0) kept.push_back(c);
  return nfc(toUtf8(kept));
}

bool isValidUtf8(std::string_view text) {
  int32_t i = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string validUtf8(std::string_view text) {
  // Valid text keeps its exact bytes; otherwise each malformed sequence becomes U+FFFD.
  if (isValidUtf8(text)) return std::string(text);
  return toUtf8(toUtf32(text));
}

std::string fromLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    // `char` may be signed, so the byte is made unsigned before it is compared and shifted.
    auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      out.push_back(byte);
    } else {
      // Latin-1 values equal their code points, and those from 0x80 up take two bytes: 0xE9
      // becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Blanks are tabs and space separators, the no-break space included. Line breaks aren't, so they
// stay and also shield blanks on their inner side.
std::string trimmedBlanks(std::string_view text) {
  std::u32string chars = toUtf32(text);
  std::size_t start = 0, end = chars.size();
  while (start < end && u_isblank(static_cast<UChar32>(chars[start]))) ++start;
  while (end > start && u_isblank(static_cast<UChar32>(chars[end - 1]))) --end;
  return toUtf8(std::u32string_view(chars).substr(start, end - start));
}

std::string widthFolded(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char32_t c : toUtf32(text)) {
    auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_DECOMPOSITION_TYPE);
    icu::UnicodeString mapping;
    // Only width variants are mapped: the fullwidth "Ａ" becomes "A", while other compatibility
    // characters, such as the "ﬁ" ligature, stay as they are. Each code point is mapped alone,
    // with no composing afterwards.
    if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkc->getDecomposition(static_cast<UChar32>(c), mapping)) {
      out += utf8(mapping);
    } else {
      out += toUtf8(c);
    }
  }
  return out;
}

// Unlike `trimmedBlanks`, this takes line breaks off too. Text of nothing but white space leaves
// `start` equal to `end` and gives an empty string.
std::string trimmed(std::string_view text) {
  std::u32string chars = toUtf32(text);
  std::size_t start = 0, end = chars.size();
  while (start < end && isWhitespace(chars[start])) ++start;
  while (end > start && isWhitespace(chars[end - 1])) --end;
  return toUtf8(std::u32string_view(chars).substr(start, end - start));
}

}  // namespace pictrove::Unicode
