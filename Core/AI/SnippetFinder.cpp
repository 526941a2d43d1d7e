#include "Core/AI/SnippetFinder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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
constexpr std::size_t readAhead = 512;

bool isAscii(unsigned char byte) { return byte < 0x80; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first byte at or after `i` that is a line break of ASCII or lies beyond
// ASCII.
std::size_t nextSpecial(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x0A));
  const __m128i three = _mm_set1_epi8(3);
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // LF, VT, FF and CR are the bytes whose distance above LF is at most 3.
    const __m128i above = _mm_sub_epi8(bytes, shift);
    const __m128i breaks = _mm_cmpeq_epi8(_mm_min_epu8(above, three), above);
    const int mask = _mm_movemask_epi8(_mm_or_si128(breaks, bytes));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 || (byte >= 0x0A && byte <= 0x0D)) return i;
  }
  return n;
}

// Appends ASCII `text` in lower case.
void appendLower(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  char* to = out.data() + at;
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

// Spaces and tabs trimmed from both ends, as `Whitespace::trimmedSpaces`;
// ends of ASCII that are no space need no decoding.
std::string trimmedSpaces(std::string_view text) {
  if (text.empty()) return {};
  const auto first = static_cast<unsigned char>(text.front());
  const auto last = static_cast<unsigned char>(text.back());
  if (isAscii(first) && isAscii(last) && first != ' ' && first != '\t' && last != ' ' && last != '\t')
    return std::string(text);
  return Whitespace::trimmedSpaces(text);
}

}  // namespace

SnippetFinder::SnippetFinder() = default;
SnippetFinder::~SnippetFinder() = default;

void SnippetFinder::start(std::string_view text) {
  raw_ = text;
  read_ = 0;
  apart_ = false;
  flat_.clear();
  flatFolded_ = 0;
  folded_.clear();
  pieces_.clear();
  once_.clear();
  characterCount_ = 0;
}

bool SnippetFinder::readTo(std::size_t rawEnd) {
  // Split at line breaks, empty pieces dropped, joined with single spaces.
  const std::string_view until = raw_.substr(0, std::max(read_, std::min(rawEnd, raw_.size())));
  auto append = [&](std::string_view bytes) {
    if (apart_) flat_ += ' ';
    apart_ = false;
    flat_ += bytes;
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
      apart_ = !flat_.empty();
      read_ += lineBreak;
      continue;
    }
    const std::size_t length = Utf8Sequence::length(raw_, read_);
    if (length == 0) return false;
    append(raw_.substr(read_, length));
    read_ += length;
  }
  // What follows can still join the characters after the last place where
  // two ASCII bytes meet.
  std::size_t flatEnd = flat_.size();
  if (!done()) {
    const auto asciiAt = [&](std::size_t i) { return isAscii(static_cast<unsigned char>(flat_[i])); };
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

void SnippetFinder::fold(std::size_t flatEnd) {
  // Between two ASCII bytes there is always a character boundary, so only
  // the stretches around other bytes need the full rules: a stretch starts at
  // the ASCII byte before one beyond ASCII and ends where two ASCII bytes meet.
  const std::string_view flat = std::string_view(flat_).substr(0, flatEnd);
  auto ascii = [&](std::size_t begin, std::size_t end) {
    if (end <= begin) return;
    const auto count = static_cast<std::uint32_t>(end - begin);
    pieces_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(folded_.size()), characterCount_,
                       count, count, nullptr});
    appendLower(folded_, flat.substr(begin, end - begin));
    characterCount_ += count;
  };
  const auto isAsciiAt = [&](std::size_t i) { return isAscii(static_cast<unsigned char>(flat[i])); };
  for (std::size_t begin = flatFolded_; begin < flat.size();) {
    const std::size_t beyond = AsciiRuns::nextBeyond(flat, begin);
    if (beyond == flat.size()) {
      ascii(begin, beyond);
      break;
    }
    const std::size_t start = beyond > begin ? beyond - 1 : beyond;
    ascii(begin, start);
    std::size_t end = beyond + 1;
    while (end < flat.size() && !(isAsciiAt(end - 1) && isAsciiAt(end))) ++end;
    const Stretch& run = stretch(flat.substr(start, end - start));
    const auto count = static_cast<std::uint32_t>(run.byteStarts.size());
    pieces_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(folded_.size()), characterCount_,
                       count, static_cast<std::uint32_t>(run.folded.size()), &run});
    folded_ += run.folded;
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
  if (character >= characterCount_) return flat_.size();
  auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), character,
                                [](std::uint32_t c, const Piece& p) { return c < p.firstCharacter + p.characters; });
  const std::uint32_t inside = character - piece->firstCharacter;
  return piece->flatStart + (piece->stretch == nullptr ? inside : piece->stretch->byteStarts[inside]);
}

bool SnippetFinder::excerpt(std::uint32_t begin, std::size_t last, std::optional<std::string>& excerpt) {
  const std::uint32_t end = characterEndAfter(last);
  // The window's characters, and one more when the text goes on after it.
  while (characterCount_ <= end + charactersAfter && !(done() && flatFolded_ == flat_.size()))
    if (!readTo(read_ + readAhead)) return false;
  const std::uint32_t windowBegin = begin > charactersBefore ? begin - charactersBefore : 0;
  const std::uint32_t windowEnd = std::min(characterCount_, end + charactersAfter);
  const std::size_t from = flatOffset(windowBegin);
  const std::size_t to = flatOffset(windowEnd);
  std::string text;
  text.reserve(to - from + 6);
  if (windowBegin > 0) text = "\u2026";
  text += trimmedSpaces(std::string_view(flat_).substr(from, to - from));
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
      for (std::size_t at = folded_.find(word, searched > word.size() ? searched - word.size() + 1 : 0);
           at != std::string::npos; at = folded_.find(word, at + 1)) {
        if (const auto begin = characterStartingAt(at)) return this->excerpt(*begin, at + word.size() - 1, excerpt);
      }
      searched = folded_.size();
    }
    if (done() && flatFolded_ == flat_.size()) break;
  }
  for (auto word = first; word != words.end(); ++word) {
    if (word == first || word->empty()) continue;
    for (std::size_t at = folded_.find(*word); at != std::string::npos; at = folded_.find(*word, at + 1)) {
      if (const auto begin = characterStartingAt(at)) return this->excerpt(*begin, at + word->size() - 1, excerpt);
    }
  }
  excerpt.reset();
  return true;
}

std::optional<std::string> SnippetFinder::find(const std::vector<std::string>& words, std::string_view text) {
  std::optional<std::string> found;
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
