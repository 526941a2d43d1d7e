/*
 * Trims tabs and Unicode space separators from both ends of UTF-8 text, decoding whole code points
 * with ICU's macros.
 */
#include "Core/SpacesAndTabs.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pictrove::SpacesAndTabs {

bool isBlank(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

std::string trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // ICU reports ill-formed bytes as a negative code point; trimming stops there and keeps them.
    if (c < 0 || !isBlank(static_cast<char32_t>(c))) break;
    start = next;
  }
  int32_t end = length;
  // For text of blanks alone, start has already reached length, so this loop is skipped and the
  // result is empty.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !isBlank(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace pictrove::SpacesAndTabs
