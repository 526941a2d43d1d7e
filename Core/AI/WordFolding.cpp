/*
 * Folds text into lower-case words by two ways: a fast pass over ASCII that marks letters and
 * numbers in a bit mask, and a full Unicode folding for everything else. The caller chooses the
 * way for each stretch of text, and lowerMarking() expects ASCII only.
 */
#include "Core/AI/WordFolding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstring>

#include "Core/Base/Unicode.h"
#include "Core/Base/Words.h"

namespace pictrove::WordFolding {

namespace {

// Setting bit 0x20 lowers a letter, and the unsigned cast turns anything below the range into a
// large number, so one comparison checks both ends: 'K' becomes 'k' and gives 10, while '@' gives
// 255.
bool isAsciiLetterOrNumber(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26 || static_cast<unsigned char>(c - '0') < 10;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first scalar decides for the whole character, so combining marks after a letter don't split
// a word.
bool isLetterOrNumber(std::string_view character) {
  std::u32string scalars = Unicode::toUtf32(character);
  if (scalars.empty()) return false;
  return Unicode::isAlphabetic(scalars.front()) || Unicode::hasNumericType(scalars.front());
}

std::vector<std::string> splitAtSpaces(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

std::array<char, 8> unicodeStamp() {
  std::array<char, 8> stamp{};
  UVersionInfo icu{}, unicode{};
  u_getVersion(icu);
  u_getUnicodeVersion(unicode);
  std::memcpy(stamp.data(), icu, 4);
  std::memcpy(stamp.data() + 4, unicode, 4);
  return stamp;
}

// Separators become spaces only after folding, and splitting then drops the empty pieces between
// them: "Café – Bar" gives "cafe bar".
std::string throughIcu(std::string_view text) {
  std::string folded = Unicode::withoutDiacritics(Unicode::caseFolded(Unicode::widthFolded(text)));
  std::string spaced;
  spaced.reserve(folded.size());
  for (std::string_view character : Unicode::graphemes(folded)) {
    if (isLetterOrNumber(character)) {
      spaced += character;
    } else {
      spaced += ' ';
    }
  }
  return Words::joined(splitAtSpaces(spaced));
}

// Bits are only ever added, so `marks` must come in zeroed, with a bit for each byte. Unmarked
// bytes of `out` differ between the two loops (zero in the first, the original byte in the
// second), so only marked ones may be read.
void lowerMarking(std::string_view text, char* out, std::uint64_t* marks) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i a = _mm_set1_epi8('a');
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i letterSpan = _mm_set1_epi8(25);
  const __m128i digitSpan = _mm_set1_epi8(9);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i lower = _mm_or_si128(bytes, caseBit);
    const __m128i fromA = _mm_sub_epi8(lower, a);
    // SSE2 has no unsigned "less than" for bytes; a value equal to its minimum with 25 is at most
    // 25.
    const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(fromA, letterSpan), fromA);
    const __m128i fromZero = _mm_sub_epi8(bytes, zero);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, digitSpan), fromZero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_or_si128(_mm_and_si128(letter, lower), _mm_and_si128(digit, bytes)));
    const auto mask = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_or_si128(letter, digit)));
    // `i` moves in steps of 16, so the 16 bits land at 0, 16, 32 or 48 and never cross into the
    // next word.
    marks[i / 64] |= mask << (i % 64);
  }
#endif
  for (; i < text.size(); ++i) {
    out[i] = asciiLower(text[i]);
    if (isAsciiLetterOrNumber(text[i])) marks[i / 64] |= std::uint64_t{1} << (i % 64);
  }
}

}  // namespace pictrove::WordFolding
