#include "Core/AI/SnippetFinder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Core/Base/AsciiRuns.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Utf8Sequence.h"
#include "Core/Base/Whitespace.h"
#include "Core/Base/Words.h"

namespace pictrove {

namespace {

constexpr std::uint32_t charactersBefore = 30;
constexpr std::uint32_t charactersAfter = 50;
// Longer runs beyond ASCII (whole lines of other scripts) rarely come again.
constexpr std::size_t keptStretch = 64;
// Bytes of text read between two looks for the first word.
constexpr std::size_t readAhead = 256;
constexpr std::string_view ellipsis = "\u2026";

bool isAscii(unsigned char byte) { return byte < 0x80; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

#if defined(__SSE2__)
// A bit for each of the 16 bytes at `at` that is a line break of ASCII or
// lies beyond ASCII.
inline unsigned specialBits(__m128i bytes) {
  // LF, VT, FF and CR are the bytes whose distance above LF is at most 3.
  const __m128i above = _mm_sub_epi8(bytes, _mm_set1_epi8(0x0A));
  const __m128i breaks = _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(3)), above);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(breaks, bytes)));
}

inline unsigned specialBits(const char* at) {
  return specialBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
#endif

bool isSpecial(unsigned char byte) { return byte >= 0x80 || (byte >= 0x0A && byte <= 0x0D); }

// The first byte in [i, limit) that is a line break of ASCII or lies beyond
// ASCII, or `limit`. Sixteen bytes at a time, reading on past `limit` while
// the text lasts.
std::size_t nextSpecial(std::string_view text, std::size_t i, std::size_t limit) {
  limit = std::min(limit, text.size());
#if defined(__SSE2__)
  for (; i < limit && i + 16 <= text.size(); i += 16)
    if (const unsigned mask = specialBits(text.data() + i))
      return std::min(limit, i + static_cast<std::size_t>(__builtin_ctz(mask)));
#endif
  for (; i < limit; ++i)
    if (isSpecial(static_cast<unsigned char>(text[i]))) return i;
  return limit;
}

std::size_t nextSpecial(std::string_view text, std::size_t i) { return nextSpecial(text, i, text.size()); }

// How many bytes right before `end`, up to `most`, are neither line breaks
// of ASCII nor beyond ASCII.
std::size_t plainBefore(std::string_view text, std::size_t end, std::size_t most) {
  std::size_t count = 0;
#if defined(__SSE2__)
  for (; count < most && end - count >= 16; count += 16)
    if (const unsigned mask = specialBits(text.data() + end - count - 16))
      return std::min(most, count + static_cast<std::size_t>(__builtin_clz(mask)) - 16);
#endif
  while (count < most && count < end && !isSpecial(static_cast<unsigned char>(text[end - count - 1]))) ++count;
  return std::min(count, most);
}

// Writes ASCII `text` in lower case to `to`.
void writeLower(char* to, std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8('A');
  const __m128i z = _mm_set1_epi8('Z' - 'A');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i fromA = _mm_sub_epi8(bytes, a);
    const __m128i upper = _mm_cmpeq_epi8(_mm_min_epu8(fromA, z), fromA);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_add_epi8(bytes, _mm_and_si128(upper, caseBit)));
  }
#endif
  for (; i < text.size(); ++i) to[i] = asciiLower(text[i]);
}

// The code point of the well-formed sequence `bytes`.
char32_t decoded(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  switch (bytes.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Space separators and tabs trimmed from both ends of well-formed `text`,
// as `Whitespace::trimmedSpaces` does, reading only the code points at the
// ends.
std::string_view trimmedSpaces(std::string_view text) {
  // Of ASCII, only the space and the tab.
  const auto isSpace = [](std::string_view codePoint) {
    if (codePoint.size() == 1) return codePoint[0] == ' ' || codePoint[0] == '\t';
    return Whitespace::isSpace(decoded(codePoint));
  };
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    const auto byte = static_cast<unsigned char>(text[begin]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (!isSpace(text.substr(begin, length))) break;
    begin += length;
  }
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!isSpace(text.substr(start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool isBreakByte(unsigned char byte) { return byte >= 0x0A && byte <= 0x0D; }

// The length of the line break at `at`, 0 when none stands there.
[[gnu::always_inline]] inline std::size_t breakLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return isBreakByte(byte) ? 1 : 0;
  if (byte == 0xC2) return text.substr(at, 2) == "\xC2\x85" ? 2 : 0;
  if (byte == 0xE2) return text.substr(at, 3) == "\u2028" || text.substr(at, 3) == "\u2029" ? 3 : 0;
  return 0;
}

// Copies text[from, to) to `out`, each run of line breaks as one space,
// sixteen bytes at a time, and returns the end of what it wrote; `out` has
// room for sixteen bytes more than text[from, to).
char* flattened(std::string_view text, std::size_t from, std::size_t to, char* out) {
  for (std::size_t at = from; at < to;) {
#if defined(__SSE2__)
    if (at + 16 <= text.size()) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      const unsigned mask = specialBits(bytes);
      const std::size_t plain = mask == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(mask));
      if (plain >= to - at) return out + (to - at);
      out += plain;
      at += plain;
      if (mask == 0) continue;
    } else
#endif
    {
      const std::size_t plain = nextSpecial(text, at, to);
      out = std::copy_n(text.data() + at, plain - at, out);
      at = plain;
      if (at == to) break;
    }
    if (std::size_t lineBreak = breakLength(text, at)) {
      *out++ = ' ';
      for (; lineBreak > 0 && at < to; lineBreak = breakLength(text, at)) at += lineBreak;
    } else {
      *out++ = text[at++];
    }
  }
  return out;
}

bool isAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }

// How often a lower-case ASCII byte stands in text read from screens, about:
// letters by their English frequency, digits in between, the rest rare.
constexpr auto commonnessTable = [] {
  std::array<std::uint8_t, 256> table{};
  constexpr std::string_view byFrequency = "zqjxkvbpygfwmucldrhsnioate";
  for (std::size_t rank = 0; rank < byFrequency.size(); ++rank)
    table[static_cast<unsigned char>(byFrequency[rank])] = static_cast<std::uint8_t>(rank + 1);
  for (char digit = '0'; digit <= '9'; ++digit) table[static_cast<unsigned char>(digit)] = 14;
  return table;
}();

int commonness(char c) { return commonnessTable[static_cast<unsigned char>(c)]; }

// The places of the two rarest bytes of `word`, two bytes or more, in
// order: looked for first, common letters ("in", "co") don't stop a scan at
// every other word.
std::pair<std::size_t, std::size_t> rarestPair(std::string_view word) {
  std::size_t rarest = 0, next = 1;
  if (commonness(word[1]) < commonness(word[0])) std::swap(rarest, next);
  for (std::size_t i = 2; i < word.size(); ++i) {
    if (commonness(word[i]) < commonness(word[rarest])) {
      next = rarest;
      rarest = i;
    } else if (commonness(word[i]) < commonness(word[next])) {
      next = i;
    }
  }
  return {std::min(rarest, next), std::max(rarest, next)};
}

// Finds `word`, lower-case ASCII letters and digits, in text in either case.
class CaseBlindWord {
 public:
  // Places are sought by the bytes at `first` and `second`, first < second.
  CaseBlindWord(std::string_view word, std::size_t first, std::size_t second) : word_(word) {
#if defined(__SSE2__)
    if (word.size() < 2) return;
    p_ = first;
    q_ = second;
    // Letters are compared with their case bit set.
    const auto caseBit = [](char c) { return _mm_set1_epi8(isAsciiLetter(c) ? 0x20 : 0); };
    firstCase_ = caseBit(word[p_]);
    secondCase_ = caseBit(word[q_]);
    first_ = _mm_set1_epi8(word[p_]);
    second_ = _mm_set1_epi8(word[q_]);
#endif
  }

  // The first place at or after `at` where the word stands before the first
  // byte beyond ASCII from `at` on; none, with `beyond` set to where that
  // byte (or the end) lies. One pass finds both.
  std::size_t findBeforeBeyond(std::string_view text, std::size_t at, std::size_t& beyond) const {
    const std::size_t length = word_.size();
#if defined(__x86_64__)
    if (length >= 2 && __builtin_cpu_supports("avx2")) {
      std::size_t found = 0;
      if (findWide(text, at, beyond, found)) return found;
    }
#endif
#if defined(__SSE2__)
    if (length >= 2) {
      for (; at + q_ + 16 <= text.size(); at += 16) {
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at))));
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + p_));
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + q_));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(here, firstCase_), first_),
                                            _mm_cmpeq_epi8(_mm_or_si128(there, secondCase_), second_))));
        if ((mask | high) == 0) continue;
        // A byte beyond ASCII never matches: a place before it that matches
        // lies wholly before it.
        if (high != 0) mask &= (1u << __builtin_ctz(high)) - 1;
        for (; mask != 0; mask &= mask - 1) {
          const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
          if (candidate + length <= text.size() && matchesAt(text, candidate)) return candidate;
        }
        if (high != 0) {
          beyond = at + static_cast<std::size_t>(__builtin_ctz(high));
          return std::string_view::npos;
        }
      }
    }
#endif
    for (; at < text.size(); ++at) {
      if (!isAscii(static_cast<unsigned char>(text[at]))) {
        beyond = at;
        return std::string_view::npos;
      }
      if (length > 0 && at + length <= text.size() && matchesAt(text, at)) return at;
    }
    beyond = text.size();
    return std::string_view::npos;
  }

 private:
#if defined(__x86_64__)
  // The same thirty-two bytes at a time, as far as that goes: true with
  // `found` set when it tells, else false with `at` where it stopped.
  [[gnu::target("avx2")]] bool findWide(std::string_view text, std::size_t& at, std::size_t& beyond,
                                        std::size_t& found) const {
    // Kept in registers: the stores through the references could change
    // the members, as far as the compiler knows.
    const std::size_t p = p_, q = q_, length = word_.size();
    const __m256i firstCase = _mm256_set1_epi8(isAsciiLetter(word_[p]) ? 0x20 : 0);
    const __m256i secondCase = _mm256_set1_epi8(isAsciiLetter(word_[q]) ? 0x20 : 0);
    const __m256i first = _mm256_set1_epi8(word_[p]), second = _mm256_set1_epi8(word_[q]);
    const char* const data = text.data();
    std::size_t i = at;
    for (; i + q + 32 <= text.size(); i += 32) {
      const auto high =
          static_cast<unsigned>(_mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i))));
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + p));
      const __m256i there = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + q));
      auto mask = static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(here, firstCase), first),
                                                _mm256_cmpeq_epi8(_mm256_or_si256(there, secondCase), second))));
      if ((mask | high) == 0) continue;
      if (high != 0) mask &= (1u << __builtin_ctz(high)) - 1;
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t candidate = i + static_cast<std::size_t>(__builtin_ctz(mask));
        if (candidate + length <= text.size() && matchesAt(text, candidate)) {
          found = candidate;
          return true;
        }
      }
      if (high != 0) {
        beyond = i + static_cast<std::size_t>(__builtin_ctz(high));
        found = std::string_view::npos;
        return true;
      }
    }
    at = i;
    return false;
  }
#endif

  bool matchesAt(std::string_view text, std::size_t at) const {
    for (std::size_t k = 0; k < word_.size(); ++k) {
      const char c = text[at + k];
      if (isAsciiLetter(word_[k]) ? static_cast<char>(c | 0x20) != word_[k] : c != word_[k]) return false;
    }
    return true;
  }

  std::string_view word_;
#if defined(__SSE2__)
  std::size_t p_ = 0, q_ = 1;
  __m128i firstCase_{}, secondCase_{}, first_{}, second_{};
#endif
};

}  // namespace

SnippetFinder::SnippetFinder() = default;
SnippetFinder::~SnippetFinder() = default;

char* SnippetFinder::Bytes::room(std::size_t more) {
  if (size + more > capacity) {
    capacity = std::max(capacity * 2, size + more);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size > 0) std::memcpy(grown.get(), data.get(), size);
    data = std::move(grown);
  }
  return data.get() + size;
}

void SnippetFinder::start(std::string_view text) {
  raw_ = text;
  read_ = 0;
  apart_ = false;
  // The flattened text is never longer than the text.
  flat_.size = 0;
  flat_.room(text.size());
  flatFolded_ = 0;
  folded_.size = 0;
  pieces_.clear();
  once_.clear();
  characterCount_ = 0;
}

bool SnippetFinder::readTo(std::size_t rawEnd) {
  // Split at line breaks, empty pieces dropped, joined with single spaces.
  const std::string_view until = raw_.substr(0, std::max(read_, std::min(rawEnd, raw_.size())));
  char* out = flat_.data.get() + flat_.size;
  auto append = [&](std::string_view bytes) {
    if (apart_) *out++ = ' ';
    apart_ = false;
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
  };
  while (read_ < until.size()) {
    const std::size_t special = nextSpecial(until, read_);
    if (special > read_) append(until.substr(read_, special - read_));
    read_ = special;
    if (read_ == until.size()) break;
    const auto byte = static_cast<unsigned char>(raw_[read_]);
    std::size_t lineBreak = 0;
    if (byte < 0x80) {
      lineBreak = 1;
    } else if (raw_.substr(read_, 2) == "\xC2\x85") {
      lineBreak = 2;
    } else if (raw_.substr(read_, 3) == "\u2028" || raw_.substr(read_, 3) == "\u2029") {
      lineBreak = 3;
    }
    if (lineBreak > 0) {
      apart_ = out != flat_.data.get();
      read_ += lineBreak;
      continue;
    }
    const std::size_t length = Utf8Sequence::length(raw_, read_);
    if (length == 0) return false;
    append(raw_.substr(read_, length));
    read_ += length;
  }
  flat_.size = static_cast<std::size_t>(out - flat_.data.get());
  // What follows can still join the characters after the last place where
  // two ASCII bytes meet.
  std::size_t flatEnd = flat_.size;
  if (!done()) {
    const auto asciiAt = [&](std::size_t i) { return isAscii(static_cast<unsigned char>(flat_.data[i])); };
    while (flatEnd > flatFolded_ + 1 && !(asciiAt(flatEnd - 2) && asciiAt(flatEnd - 1))) --flatEnd;
    flatEnd = flatEnd > flatFolded_ + 1 ? flatEnd - 1 : flatFolded_;
  }
  fold(flatEnd);
  return true;
}

const std::string& SnippetFinder::foldedCharacter(std::string_view character) {
  auto found = characters_.find(character);
  if (found == characters_.end()) {
    // Case and accents only: the excerpt search is not width-insensitive.
    found = characters_.emplace(std::string(character),
                                Unicode::withoutDiacritics(Unicode::caseFolded(character))).first;
  }
  return found->second;
}

const SnippetFinder::Stretch& SnippetFinder::stretch(std::string_view run) {
  if (run.size() <= keptStretch) {
    if (auto found = stretches_.find(run); found != stretches_.end()) return *found->second;
  }
  auto made = std::make_unique<Stretch>();
  for (std::string_view character : Unicode::graphemes(run)) {
    made->byteStarts.push_back(static_cast<std::uint32_t>(character.data() - run.data()));
    made->foldStarts.push_back(static_cast<std::uint32_t>(made->folded.size()));
    if (character.size() == 1 && isAscii(static_cast<unsigned char>(character[0]))) {
      made->folded += asciiLower(character[0]);
    } else {
      made->folded += foldedCharacter(character);
    }
  }
  const Stretch& result = *made;
  if (run.size() <= keptStretch) {
    stretches_.emplace(std::string(run), std::move(made));
  } else {
    once_.push_back(std::move(made));
  }
  return result;
}

const std::string* SnippetFinder::aloneFolded(std::string_view codePoint) {
  const char32_t value = decoded(codePoint);
  const auto look = [&]() -> const std::string* {
    // NEL, line and paragraph separators: the line breaks beyond ASCII.
    if (value == 0x85 || value == 0x2028 || value == 0x2029 || !alone(codePoint)) return nullptr;
    return &this->codePoint(codePoint).folded;
  };
  if (value >= tabled) return look();
  if (tabledAloneFolded_.empty()) tabledAloneFolded_.assign(tabled, &unknown_);
  const std::string*& known = tabledAloneFolded_[value];
  if (known == &unknown_) known = look();
  return known;
}

bool SnippetFinder::alone(std::string_view codePoint) {
  const char32_t value = decoded(codePoint);
  if (value < tabled) {
    if (tabledAlone_.empty()) tabledAlone_.assign(tabled, -1);
    std::int8_t& known = tabledAlone_[value];
    if (known < 0) known = Unicode::breaksAround(value) ? 1 : 0;
    return known != 0;
  }
  auto found = alone_.find(value);
  if (found == alone_.end()) found = alone_.emplace(value, Unicode::breaksAround(value)).first;
  return found->second;
}

const SnippetFinder::Stretch& SnippetFinder::codePoint(std::string_view bytes) {
  const char32_t value = decoded(bytes);
  if (value < tabled) {
    if (tabledPoints_.empty()) tabledPoints_.assign(tabled, nullptr);
    const Stretch*& known = tabledPoints_[value];
    if (known == nullptr) known = &codePointFolded(bytes, value);
    return *known;
  }
  return codePointFolded(bytes, value);
}

const SnippetFinder::Stretch& SnippetFinder::codePointFolded(std::string_view bytes, char32_t value) {
  auto found = codePoints_.find(value);
  if (found == codePoints_.end()) {
    Stretch one;
    one.byteStarts = {0};
    one.foldStarts = {0};
    one.folded = foldedCharacter(bytes);
    found = codePoints_.emplace(value, std::move(one)).first;
  }
  return found->second;
}

void SnippetFinder::fold(std::size_t flatEnd) {
  // Between two ASCII bytes there is always a character boundary, so only
  // the stretches around other bytes need the full rules: a stretch starts at
  // the ASCII byte before one beyond ASCII and ends where two ASCII bytes meet.
  const std::string_view flat = flat_.view().substr(0, flatEnd);
  auto ascii = [&](std::size_t begin, std::size_t end) {
    if (end <= begin) return;
    const auto count = static_cast<std::uint32_t>(end - begin);
    pieces_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(folded_.size), characterCount_,
                       count, count, nullptr});
    writeLower(folded_.room(count), flat.substr(begin, end - begin));
    folded_.size += count;
    characterCount_ += count;
  };
  const auto isAsciiAt = [&](std::size_t i) { return isAscii(static_cast<unsigned char>(flat[i])); };
  for (std::size_t begin = flatFolded_; begin < flat.size();) {
    const std::size_t beyond = AsciiRuns::nextBeyond(flat, begin);
    if (beyond == flat.size()) {
      ascii(begin, beyond);
      break;
    }
    // A run of code points each of which is a character of its own, with
    // ASCII on both sides, is folded one code point at a time.
    std::size_t simpleEnd = beyond;
    while (simpleEnd < flat.size() && !isAsciiAt(simpleEnd)) {
      const std::size_t length = Utf8Sequence::length(flat, simpleEnd);
      if (length == 0 || !alone(flat.substr(simpleEnd, length))) break;
      simpleEnd += length;
    }
    if (simpleEnd == flat.size() || isAsciiAt(simpleEnd)) {
      ascii(begin, beyond);
      for (std::size_t at = beyond; at < simpleEnd;) {
        const std::size_t length = Utf8Sequence::length(flat, at);
        const Stretch& one = codePoint(flat.substr(at, length));
        pieces_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(folded_.size), characterCount_, 1,
                           static_cast<std::uint32_t>(one.folded.size()), &one});
        std::memcpy(folded_.room(one.folded.size()), one.folded.data(), one.folded.size());
        folded_.size += one.folded.size();
        ++characterCount_;
        at += length;
      }
      begin = simpleEnd;
      continue;
    }
    const std::size_t start = beyond > begin ? beyond - 1 : beyond;
    ascii(begin, start);
    std::size_t end = beyond + 1;
    while (end < flat.size() && !(isAsciiAt(end - 1) && isAsciiAt(end))) ++end;
    const Stretch& run = stretch(flat.substr(start, end - start));
    const auto count = static_cast<std::uint32_t>(run.byteStarts.size());
    pieces_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(folded_.size), characterCount_,
                       count, static_cast<std::uint32_t>(run.folded.size()), &run});
    std::memcpy(folded_.room(run.folded.size()), run.folded.data(), run.folded.size());
    folded_.size += run.folded.size();
    characterCount_ += count;
    begin = end;
  }
  flatFolded_ = flat.size();
}

std::optional<std::uint32_t> SnippetFinder::characterStartingAt(std::size_t at) const {
  // Pieces before the first one reaching `at` start all their characters
  // before it; characters that fold to nothing may share their start with
  // the next one, and the first of them counts.
  auto piece = std::lower_bound(pieces_.begin(), pieces_.end(), at,
                                [](const Piece& p, std::size_t offset) { return p.foldStart + p.foldLength < offset; });
  for (; piece != pieces_.end() && piece->foldStart <= at; ++piece) {
    const std::size_t inside = at - piece->foldStart;
    if (piece->stretch == nullptr) {
      if (inside < piece->foldLength) return piece->firstCharacter + static_cast<std::uint32_t>(inside);
      continue;
    }
    const auto& starts = piece->stretch->foldStarts;
    auto found = std::lower_bound(starts.begin(), starts.end(), inside);
    if (found != starts.end() && *found == inside)
      return piece->firstCharacter + static_cast<std::uint32_t>(found - starts.begin());
  }
  return std::nullopt;
}

std::uint32_t SnippetFinder::characterEndAfter(std::size_t at) const {
  // The piece whose folding holds byte `at`.
  auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                [](std::size_t offset, const Piece& p) { return offset < p.foldStart + p.foldLength; });
  if (piece == pieces_.end()) return characterCount_;
  const std::size_t inside = at - piece->foldStart;
  if (piece->stretch == nullptr) return piece->firstCharacter + static_cast<std::uint32_t>(inside) + 1;
  const auto& starts = piece->stretch->foldStarts;
  return piece->firstCharacter +
         static_cast<std::uint32_t>(std::upper_bound(starts.begin(), starts.end(), inside) - starts.begin());
}

std::size_t SnippetFinder::flatOffset(std::uint32_t character) const {
  if (character >= characterCount_) return flat_.size;
  auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), character,
                                [](std::uint32_t c, const Piece& p) { return c < p.firstCharacter + p.characters; });
  const std::uint32_t inside = character - piece->firstCharacter;
  return piece->flatStart + (piece->stretch == nullptr ? inside : piece->stretch->byteStarts[inside]);
}

bool SnippetFinder::excerpt(std::uint32_t begin, std::size_t last, std::optional<std::string>& excerpt) {
  const std::uint32_t end = characterEndAfter(last);
  // The window's characters, and one more when the text goes on after it.
  while (characterCount_ <= end + charactersAfter && !(done() && flatFolded_ == flat_.size))
    if (!readTo(read_ + readAhead)) return false;
  const std::uint32_t windowBegin = begin > charactersBefore ? begin - charactersBefore : 0;
  const std::uint32_t windowEnd = std::min(characterCount_, end + charactersAfter);
  const std::size_t from = flatOffset(windowBegin);
  const std::size_t to = flatOffset(windowEnd);
  std::string text;
  text.reserve(to - from + 6);
  if (windowBegin > 0) text = "\u2026";
  text += trimmedSpaces(flat_.view().substr(from, to - from));
  if (windowEnd < characterCount_) text += "\u2026";
  excerpt = std::move(text);
  return true;
}

bool SnippetFinder::search(const std::vector<std::string>& words, std::optional<std::string>& excerpt) {
  // Only occurrences that begin on a character count; the character holding
  // the occurrence's last byte ends it. The first word is looked for while
  // the text is read: a text that holds it mostly does so early on.
  auto first = std::find_if(words.begin(), words.end(), [](const std::string& word) { return !word.empty(); });
  std::size_t searched = 0;
  while (true) {
    if (!readTo(read_ + readAhead)) return false;
    if (first != words.end()) {
      const std::string& word = *first;
      const std::string_view folded = folded_.view();
      for (std::size_t at = folded.find(word, searched > word.size() ? searched - word.size() + 1 : 0);
           at != std::string::npos; at = folded.find(word, at + 1)) {
        if (const auto begin = characterStartingAt(at)) return this->excerpt(*begin, at + word.size() - 1, excerpt);
      }
      searched = folded_.size;
    }
    if (done() && flatFolded_ == flat_.size) break;
  }
  for (auto word = first; word != words.end(); ++word) {
    if (word == first || word->empty()) continue;
    const std::string_view folded = folded_.view();
    for (std::size_t at = folded.find(*word); at != std::string::npos; at = folded.find(*word, at + 1)) {
      if (const auto begin = characterStartingAt(at)) return this->excerpt(*begin, at + word->size() - 1, excerpt);
    }
  }
  excerpt.reset();
  return true;
}

const SnippetFinder::Probe& SnippetFinder::probe(const std::string& word) {
  for (const Probe& made : probes_)
    if (made.word == word) return made;
  Probe& made = probes_.emplace_back();
  made.word = word;
  if (word.size() >= 2) std::tie(made.first, made.second) = rarestPair(word);
  for (std::size_t j = 0; j < word.size(); ++j)
    made.places[static_cast<unsigned char>(word[j]) % 0x80] |= std::uint64_t{1} << std::min<std::size_t>(j, 63);
  return made;
}

std::optional<std::optional<SnippetFinder::Span>> SnippetFinder::occurrenceAt(const Probe& probe,
                                                                            std::string_view text, std::size_t at,
                                                                            std::size_t length,
                                                                            std::string_view folded) {
  // The word takes in the code point's folding from its first byte, at some
  // place `j` of the word, with ASCII before it; the largest `j` starts
  // first. After it come ASCII bytes and code points, folded.
  const std::string_view word = probe.word;
  const std::size_t size = word.size();
  const auto from = [&](std::size_t j) -> std::optional<std::optional<Span>> {
    for (std::size_t k = 0; k < j; ++k)
      if (asciiLower(text[at - j + k]) != word[k]) return std::optional<Span>{};
    std::size_t k = j, next = at;
    std::string_view part = folded;
    std::size_t partLength = length;
    while (k < size) {
      if (part.empty()) {
        if (next >= text.size()) return std::optional<Span>{};
        if (isAscii(static_cast<unsigned char>(text[next]))) {
          if (asciiLower(text[next++]) != word[k++]) return std::optional<Span>{};
          continue;
        }
        partLength = Utf8Sequence::length(text, next);
        const std::string* unit = partLength == 0 ? nullptr : aloneFolded(text.substr(next, partLength));
        if (unit == nullptr || unit->empty()) return std::nullopt;
        part = *unit;
      }
      const std::size_t taken = std::min(part.size(), size - k);
      if (word.substr(k, taken) != part.substr(0, taken)) return std::optional<Span>{};
      k += taken;
      next += partLength;
      part = {};
    }
    return Span{at - j, next};
  };
  const auto lead = static_cast<unsigned char>(folded[0]);
  if (lead >= 0x80) return std::optional<Span>{};
  const std::size_t most = std::min(size - 1, at);
  if (size <= 64) {
    // Only the places that hold the folding's first byte.
    std::uint64_t places = probe.places[lead];
    if (most < 63) places &= (std::uint64_t{2} << most) - 1;
    for (; places != 0; places &= ~(std::uint64_t{1} << (63 - __builtin_clzll(places)))) {
      const auto found = from(static_cast<std::size_t>(63 - __builtin_clzll(places)));
      if (!found || *found) return found;
    }
    return std::optional<Span>{};
  }
  for (std::size_t j = most + 1; j-- > 0;) {
    if (word[j] != folded[0]) continue;
    const auto found = from(j);
    if (!found || *found) return found;
  }
  return std::optional<Span>{};
}

std::optional<std::optional<SnippetFinder::Span>> SnippetFinder::firstOccurrence(const Probe& probe,
                                                                               std::string_view text) {
  // The stretches of ASCII and the code points beyond it in turn, so that
  // the text is read only up to the first occurrence: a place where the word
  // stands in ASCII in either case lies wholly in one stretch. One that
  // takes in the folding of some code points takes in the first byte of the
  // first one's folding (none folds to nothing) with only ASCII before it:
  // it starts after the code points before and before the stretch after.
  const std::string_view word = probe.word;
  const CaseBlindWord ascii(word, probe.first, probe.second);
  for (std::size_t at = 0;;) {
    std::size_t beyond = 0;
    if (const std::size_t match = ascii.findBeforeBeyond(text, at, beyond); match != std::string_view::npos)
      return Span{match, match + word.size()};
    if (beyond == text.size()) return std::optional<Span>{};
    const std::size_t length = Utf8Sequence::length(text, beyond);
    const std::string* folded = length == 0 ? nullptr : aloneFolded(text.substr(beyond, length));
    if (folded == nullptr || folded->empty()) return std::nullopt;
    // A folding whose first byte the word lacks starts no occurrence.
    if (const auto first = static_cast<unsigned char>((*folded)[0]); first < 0x80 && probe.places[first] != 0) {
      const auto found = occurrenceAt(probe, text, beyond, length, *folded);
      if (!found || *found) return found;
    }
    at = beyond + length;
  }
}

bool SnippetFinder::quick(const std::vector<std::string>& words, std::string_view text,
                          std::optional<std::string>& excerpt) {
  // Text read from screens is mostly ASCII with a few other characters that
  // each stand alone (accented letters, dashes, currency signs): the words
  // are looked for in ASCII in either case and, folded, around those
  // characters, without reading the rest of the text. Anything else (marks
  // that join a letter, other line breaks, bytes that are no UTF-8) is left
  // to the full reading.
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (!std::all_of(word.begin(), word.end(), [](char c) { return isAscii(static_cast<unsigned char>(c)); }))
      return false;
    const auto found = firstOccurrence(probe(word), text);
    if (!found) return false;
    if (*found) return window(text, **found, excerpt);
  }
  excerpt.reset();
  return true;
}

bool SnippetFinder::window(std::string_view text, Span found, std::optional<std::string>& excerpt) {
  // Back over up to 30 characters, and whether more stand before them; every
  // character before the word stands alone. A run of line breaks is one
  // space, or nothing at the start. Plain ASCII, a character a byte, goes
  // back a stretch at a time.
  std::size_t windowStart = found.begin;
  std::uint32_t behind = 0;
  bool cutBefore = false;
  while (windowStart > 0) {
    if (behind < charactersBefore) {
      if (const std::size_t plain = plainBefore(text, windowStart, charactersBefore - behind)) {
        windowStart -= plain;
        behind += static_cast<std::uint32_t>(plain);
        continue;
      }
    }
    std::size_t at = windowStart - 1;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (isBreakByte(byte)) {
      while (at > 0 && isBreakByte(static_cast<unsigned char>(text[at - 1]))) --at;
      if (at == 0) break;
    } else if (!isAscii(byte)) {
      while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    }
    if (behind == charactersBefore) {
      cutBefore = true;
      break;
    }
    windowStart = at;
    ++behind;
  }

  // On over up to 50 characters after the word, and whether more follow; a
  // character that joins the one before it is left to the full reading.
  std::size_t windowEnd = found.end;
  std::uint32_t ahead = 0;
  bool cutAfter = false;
  while (windowEnd < text.size()) {
    if (ahead < charactersAfter) {
      if (const std::size_t plainEnd = nextSpecial(text, windowEnd, windowEnd + (charactersAfter - ahead));
          plainEnd > windowEnd) {
        ahead += static_cast<std::uint32_t>(plainEnd - windowEnd);
        windowEnd = plainEnd;
        continue;
      }
    }
    std::size_t next = windowEnd;
    const auto byte = static_cast<unsigned char>(text[next]);
    if (isAscii(byte) && !isBreakByte(byte)) {
      ++next;
    } else if (const std::size_t lineBreak = breakLength(text, next)) {
      for (std::size_t more = lineBreak; more > 0; more = breakLength(text, next)) next += more;
      if (next == text.size()) break;
    } else {
      const std::size_t length = Utf8Sequence::length(text, next);
      // Bytes that are no UTF-8 still make a character after the window.
      if (length == 0 && ahead == charactersAfter) {
        cutAfter = true;
        break;
      }
      if (length == 0 || !alone(text.substr(next, length))) return false;
      next += length;
    }
    if (ahead == charactersAfter) {
      cutAfter = true;
      break;
    }
    windowEnd = next;
    ++ahead;
  }

  // The window with each run of line breaks as one space (before the word
  // they are ASCII: others were left to the full reading), trimmed.
  window_.size = 0;
  char* const body = window_.room(windowEnd - windowStart + 16);
  const std::string_view trimmed =
      trimmedSpaces(std::string_view(body, static_cast<std::size_t>(flattened(text, windowStart, windowEnd, body) - body)));
  std::string result((cutBefore ? ellipsis.size() : 0) + trimmed.size() + (cutAfter ? ellipsis.size() : 0), '\0');
  char* out = result.data();
  if (cutBefore) out = std::copy_n(ellipsis.data(), ellipsis.size(), out);
  out = std::copy_n(trimmed.data(), trimmed.size(), out);
  if (cutAfter) std::copy_n(ellipsis.data(), ellipsis.size(), out);
  excerpt = std::move(result);
  return true;
}

std::optional<std::string> SnippetFinder::find(const std::vector<std::string>& words, std::string_view text) {
  std::optional<std::string> found;
  if (quick(words, text, found)) return found;
  start(text);
  if (search(words, found)) return found;
  // Text that is no UTF-8 is read line by line, with replacement characters.
  std::vector<std::string> pieces;
  for (auto& line : Whitespace::lines(text))
    if (!line.empty()) pieces.push_back(std::move(line));
  lines_ = Words::joined(pieces);
  start(lines_);
  search(words, found);
  return found;
}

}  // namespace pictrove
