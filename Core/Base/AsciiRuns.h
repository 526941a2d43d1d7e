#pragma once
// Finding the end of a run of ASCII bytes sixteen bytes at a time: text read
// from screens is mostly ASCII, and only the bytes beyond it need the full
// Unicode rules.
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictrove::AsciiRuns {

// The first byte at or after `at` that lies beyond ASCII, or the end.
inline std::size_t nextBeyond(std::string_view text, std::size_t at) {
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)));
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace pictrove::AsciiRuns
