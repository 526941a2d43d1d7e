/*
 * Keeps folded words as small numbers and finds the slots whose name or text holds a given piece
 * of a word. Distinct words stand once in one spaced string, and each slot is its name's word
 * numbers, then its text's, as variable-length codes. A slot is added by giving name words,
 * starting the text, giving text words and finishing. It is then listed by word among the recent
 * slots or, when deferred, at the next rebuild, which packs the lists and renumbers the slots. A
 * search runs from matching words to their slots' levels, and phrases are checked against the
 * slots' codes.
 */
#include "Core/AI/SearchWordIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Core/AI/MarkedRuns.h"
#include "Core/Base/HugePages.h"

namespace pictrove {

namespace {

using WordId = SearchWordIndex::WordId;
using Slot = SearchWordIndex::Slot;

// Up to eight bytes at `at` as one number, read in place without a call.
[[gnu::always_inline]] inline std::uint64_t loadShort(const char* at, std::size_t length) {
  // At most eight bytes may be asked for. The two four-byte reads may overlap: for five bytes the
  // second covers bytes 1 to 4 and is shifted by 8, so the shared bytes land on themselves and the
  // OR leaves them unchanged.
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
  if (length >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + length - 4, 4);
    return low | (std::uint64_t{high} << (8 * (length - 4)));
  }
  if (length == 0) return 0;
  // One to three bytes: the first, middle and last places cover them all. With two bytes the
  // middle and last are both byte 1, with one byte all three are byte 0, and the repeats fall on
  // the same bits.
  return byte(0) | (byte(length / 2) << (8 * (length / 2))) | (byte(length - 1) << (8 * (length - 1)));
}

[[gnu::always_inline]] inline std::uint64_t load8(const char* at) {
  std::uint64_t value;
  std::memcpy(&value, at, 8);
  return value;
}

// `head` is the word's first eight bytes, as `loadShort` reads them.
[[gnu::always_inline]] inline std::uint32_t hashOf(std::string_view word, std::uint64_t head) {
  // The length is mixed in because `loadShort` leaves the missing high bytes zero, so a word and
  // the same word with zero bytes after it would have equal heads.
  std::uint64_t hash = (head ^ (0x9E3779B97F4A7C15ULL * (word.size() + 1))) * 0x94D049BB133111EBULL;
  for (std::size_t i = 8; i < word.size(); i += 8) {
    hash ^= hash >> 31;
    hash = (hash ^ loadShort(word.data() + i, std::min<std::size_t>(word.size() - i, 8))) * 0xBF58476D1CE4E5B9ULL;
  }
  hash ^= hash >> 29;
  return static_cast<std::uint32_t>(hash) ^ static_cast<std::uint32_t>(hash >> 32);
}

[[gnu::always_inline]] inline std::uint64_t headOf(std::string_view word) {
  return loadShort(word.data(), std::min<std::size_t>(word.size(), 8));
}

std::uint32_t hashOf(std::string_view word) { return hashOf(word, headOf(word)); }

// Writes `value` in 7-bit groups, low group first, the high bit set on all
// but the last byte.
inline std::uint8_t* write(std::uint8_t* out, std::uint32_t value) {
  // 300 becomes 0xAC 0x02: its low seven bits, 0x2C, with the high bit set, then 300 >> 7 = 2. A
  // 32-bit value takes at most five bytes, which is what callers make room for.
  for (; value >= 0x80; value >>= 7) *out++ = static_cast<std::uint8_t>(value | 0x80);
  *out++ = static_cast<std::uint8_t>(value);
  return out;
}

// The number of bytes `write` gives for the same value; `pack` sizes its lists by it, so the two
// must agree.
std::size_t putLength(std::uint32_t value) {
  std::size_t length = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++length;
  }
  return length;
}

// Reads one code and leaves `at` just after it: 0xAC 0x02 gives 0x2C | 2 << 7 = 300. No end is
// checked, so `at` must stand at the first byte of a whole code.
std::uint32_t take(const std::uint8_t*& at) {
  std::uint32_t value = *at & 0x7F;
  for (int shift = 7; (*at++ & 0x80) != 0; shift += 7) value |= static_cast<std::uint32_t>(*at & 0x7F) << shift;
  return value;
}

// The first place at or after `from` where `text` holds `word`: places where
// its first two bytes stand are found sixteen at a time.
std::size_t findIn(std::string_view text, std::size_t from, std::string_view word) {
  std::size_t at = from;
#if defined(__SSE2__)
  if (word.size() >= 2) {
    const __m128i first = _mm_set1_epi8(word[0]);
    const __m128i second = _mm_set1_epi8(word[1]);
    // The second load starts one byte further on, so a round reads 17 bytes and runs only while
    // that many are left.
    for (; at + 17 <= text.size(); at += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + 1));
      auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
        if (text.substr(candidate, word.size()) == word) return candidate;
      }
    }
  }
#endif
  // Takes over for the bytes too few for a round, and for words of one byte, which have no second
  // byte to compare.
  return text.find(word, at);
}

// Lists are written again once this many slots, and at least an eighth of
// those still there, came or went since.
constexpr std::size_t fewestWorn = 256;
// Words no slot holds any more are forgotten past this many, when they also
// outnumber the others.
constexpr std::size_t deadWordsKept = 4096;

}  // namespace

// Only the start of each block's first word is kept, so the words before this one in its block are
// stepped over space by space. The view points into `letters_` and lasts until words are added or
// replaced.
std::string_view SearchWordIndex::word(WordId id) const {
  std::size_t at = blockStart_[id / wordsPerBlock];
  for (std::size_t skipped = id % wordsPerBlock; skipped > 0; --skipped) at = letters_.find(' ', at) + 1;
  return std::string_view(letters_).substr(at, letters_.find(' ', at) - at);
}

template <typename Visit>
void SearchWordIndex::eachWord(Visit&& visit) const {
  WordId id = 0;
  for (std::size_t at = 0; at < letters_.size(); ++id) {
    const std::size_t end = letters_.find(' ', at);
    visit(id, static_cast<std::uint32_t>(at), std::string_view(letters_).substr(at, end - at));
    at = end + 1;
  }
}

// `letters` must have a space after each word, the last included. The table and the recent words
// still hold the old numbers and starts after this, so they have to be dropped or laid out again
// before the next `intern`.
void SearchWordIndex::setWords(std::string letters) {
  letters_ = std::move(letters);
  blockStart_.clear();
  wordCount_ = 0;
  eachWord([&](WordId id, std::uint32_t at, std::string_view) {
    if (id % wordsPerBlock == 0) blockStart_.push_back(at);
    ++wordCount_;
  });
  blockStart_.shrink_to_fit();
}

std::size_t SearchWordIndex::cellOf(std::uint32_t hash) const {
  // Scales the hash to the table's size without a division, whatever that size is: with 1024
  // cells, the hash 0x80000000 falls in cell 512.
  return static_cast<std::size_t>((std::uint64_t{hash} * table_.size()) >> 32);
}

std::size_t SearchWordIndex::nextCell(std::size_t at) const { return at + 1 == table_.size() ? 0 : at + 1; }

void SearchWordIndex::rehash(std::size_t cells) {
  table_.assign(std::max<std::size_t>(1024, cells), Cell{});
  eachWord([&](WordId id, std::uint32_t start, std::string_view word) {
    // The words are distinct, so the first empty cell will do and no letters are compared. Cells
    // hold the number plus one, which leaves 0 to mean empty.
    std::size_t at = cellOf(hashOf(word));
    while (table_[at].id != 0) at = nextCell(at);
    table_[at] = {id + 1, start};
  });
}

bool SearchWordIndex::is(std::uint32_t start, std::string_view text) const {
  // The word there ends where this text does, at its space.
  if (start + text.size() >= letters_.size() || letters_[start + text.size()] != ' ') return false;
  // Words are short: compared in place rather than through a call.
  const char* letters = letters_.data() + start;
  // The loop stops with one to eight bytes left, even when the length is a multiple of eight, so
  // the last compare fits what `loadShort` takes and the eight-byte loads stay inside both texts.
  std::size_t i = 0;
  for (; i + 8 < text.size(); i += 8)
    if (load8(letters + i) != load8(text.data() + i)) return false;
  return loadShort(letters + i, text.size() - i) == loadShort(text.data() + i, text.size() - i);
}

void SearchWordIndex::startAdding() {
  // The size must be a power of two, since a cell is picked by masking the hash with the size less
  // one.
  recentWords_.assign(1024, RecentWord{});
  rehash(wordCount_ * 3 / 2);
}

[[gnu::always_inline]] inline SearchWordIndex::WordId SearchWordIndex::intern(std::string_view text) {
  if (table_.empty()) [[unlikely]]
    startAdding();
  const std::uint64_t head = headOf(text);
  const std::uint32_t hash = hashOf(text, head);
  // Most words of a text are a few common ones: they are found here first,
  // those of up to eight letters without reading the word list.
  const RecentWord& recent = recentWords_[hash & (recentWords_.size() - 1)];
  // Up to eight letters the head and the length together are the whole word, so their equality
  // settles it. A longer word may share its first eight letters with another and is compared in
  // full.
  if (recent.head == head && recent.length == text.size() && recent.id != 0 &&
      (text.size() <= 8 || is(recent.start, text)))
    return recent.id - 1;
  return internAgain(text, hash);
}

// Looks the word up in the full table and adds it when it isn't there. The hash must be the one
// `intern` made, since it picks both the table's cell and the recent one.
SearchWordIndex::WordId SearchWordIndex::internAgain(std::string_view text, std::uint32_t hash) {
  RecentWord& recent = recentWords_[hash & (recentWords_.size() - 1)];
  const std::uint64_t head = headOf(text);
  std::size_t at = cellOf(hash);
  for (; table_[at].id != 0; at = nextCell(at)) {
    if (is(table_[at].start, text)) {
      // A word met again takes over the recent cell its hash shares with others, so its next
      // coming ends in `intern`.
      recent = {head, static_cast<std::uint32_t>(text.size()), table_[at].id, table_[at].start};
      return table_[at].id - 1;
    }
  }
  const auto id = static_cast<WordId>(wordCount_++);
  const auto start = static_cast<std::uint32_t>(letters_.size());
  if (id % wordsPerBlock == 0) blockStart_.push_back(start);
  letters_ += text;
  letters_ += ' ';
  markGrams(text);
  // `at` is the empty cell where the search above stopped, so this is where a later search for the
  // word will reach it.
  table_[at] = {id + 1, start};
  // Fuller than four words in five cells, it is laid out again with room to
  // grow; `rebuild` leaves it about two thirds full.
  if ((id + 1) * 5 > table_.size() * 4) rehash((id + 1) * 2);
  // Only a word that comes again takes the place of another one here.
  if (recent.id == 0) recent = {head, static_cast<std::uint32_t>(text.size()), id + 1, start};
  return id;
}

// Makes room without counting it: the caller raises `adding_.length` by what it wrote. The pointer
// holds until the next call, which may move the bytes.
std::uint8_t* SearchWordIndex::room(std::size_t bytes) {
  if (adding_.bytes.size() < adding_.length + bytes)
    adding_.bytes.resize(std::max(adding_.bytes.size() * 2, adding_.length + bytes));
  return adding_.bytes.data() + adding_.length;
}

// Puts the word in the list of the part being added, name or text, the first time it comes in that
// part. The bits must be clear when a part begins, which `startText` and `finish` see to.
inline void SearchWordIndex::note(WordId id) {
  if (id / 64 >= seen_.size()) seen_.resize(id / 64 + 1024, 0);
  std::uint64_t& bits = seen_[id / 64];
  const std::uint64_t bit = std::uint64_t{1} << (id % 64);
  if ((bits & bit) != 0) return;
  bits |= bit;
  (adding_.inText ? adding_.textWords : adding_.nameWords).push_back(id);
}

void SearchWordIndex::reserve(std::size_t slots, std::size_t letters) {
  documents_.reserve(documents_.size() + slots);
  // Words take a byte or two and stand about six bytes apart.
  coded_.reserve(letters / 3);
  // Texts hold a new word about every 20 bytes; grown in steps, such long
  // lists would be copied again and again.
  if (pendingTexts_.start.size() == documents_.size() + 1) {
    // One start more than there are slots, because a slot's words run from its own start to the
    // next one.
    pendingTexts_.start.reserve(documents_.size() + slots + 1);
    pendingTexts_.words.reserve(pendingTexts_.words.size() + letters / 16);
    HugePages::prefer(pendingTexts_.words.data(), pendingTexts_.words.capacity() * sizeof(WordId));
    pendingNames_.start.reserve(documents_.size() + slots + 1);
  }
}

void SearchWordIndex::addWord(std::string_view word) {
  const WordId id = intern(word);
  note(id);
  adding_.length = static_cast<std::size_t>(write(room(5), id) - adding_.bytes.data());
}

// The room for the whole text is made beforehand, so `out` stays valid through the loop; interning
// and noting a word don't touch these bytes. The bound holds as words are parted by at least one
// byte: "a b c d" has 7 bytes and 7 / 2 + 1 = 4 words.
void SearchWordIndex::addLowered(std::string_view text, const std::uint64_t* marks) {
  // At most one word for every two bytes, each of at most five bytes.
  std::uint8_t* out = room(5 * (text.size() / 2 + 1));
  MarkedRuns::forEach(marks, text.size(), [&](std::size_t begin, std::size_t end) {
    const WordId id = intern(text.substr(begin, end - begin));
    note(id);
    out = write(out, id);
  });
  adding_.length = static_cast<std::size_t>(out - adding_.bytes.data());
}

// Ends the name part. Its bits are cleared so that a word of the name is noted afresh for the text
// and can be listed under both. Whole groups of 64 can be zeroed because no bits but this part's
// are set.
void SearchWordIndex::startText() {
  adding_.nameBytes = static_cast<std::uint32_t>(adding_.length);
  for (WordId id : adding_.nameWords) seen_[id / 64] = 0;
  adding_.inText = true;
}

void SearchWordIndex::encode(std::string_view folded, std::vector<std::uint8_t>& out) {
  for (std::size_t start = 0; start < folded.size();) {
    std::size_t end = folded.find(' ', start);
    if (end == std::string_view::npos) end = folded.size();
    // An empty stretch between two spaces is passed over, so no empty word is interned.
    if (end > start) put(out, intern(folded.substr(start, end - start)));
    start = end + 1;
  }
}

std::vector<SearchWordIndex::WordId> SearchWordIndex::decode(const Document& document, bool name) const {
  const std::uint8_t* at = codedBegin(document) + (name ? 0 : document.nameBytes);
  const std::uint8_t* end = name ? codedBegin(document) + document.nameBytes : codedEnd(document);
  std::vector<WordId> ids;
  while (at < end) ids.push_back(take(at));
  return ids;
}

// The result is the shared `distinct_`, which the next call overwrites; a caller that needs two of
// them must copy the first.
const std::vector<SearchWordIndex::WordId>& SearchWordIndex::distinctWords(const Document& document, bool name) {
  // One bit a word, cleared again after: small enough to stay in the cache.
  if (seen_.size() * 64 < wordCount_) seen_.resize(wordCount_ / 64 + 1024, 0);
  distinct_.clear();
  distinctWords(document, name, seen_, distinct_);
  return distinct_;
}

// Appends to `out` and leaves what it held. `seen` needs a bit for every word number and must be
// all zero on entry; it is all zero again on return, by clearing the groups of the words just
// appended rather than the whole array.
void SearchWordIndex::distinctWords(const Document& document, bool name, std::vector<std::uint64_t>& seen,
                                    std::vector<WordId>& out) const {
  const std::size_t first = out.size();
  const std::uint8_t* at = codedBegin(document) + (name ? 0 : document.nameBytes);
  const std::uint8_t* end = name ? codedBegin(document) + document.nameBytes : codedEnd(document);
  while (at < end) {
    const WordId id = take(at);
    std::uint64_t& bits = seen[id / 64];
    const std::uint64_t bit = std::uint64_t{1} << (id % 64);
    if ((bits & bit) != 0) continue;
    bits |= bit;
    out.push_back(id);
  }
  for (std::size_t i = first; i < out.size(); ++i) seen[out[i] / 64] = 0;
}

// Turns what was added since the last call into a slot. If the text was never started, all the
// words count as the name and the text is empty. A deferred slot stands in no list, so searches by
// word don't reach it until `rebuild` has run.
SearchWordIndex::Slot SearchWordIndex::finish(bool deferring) {
  if (!adding_.inText) startText();
  for (WordId id : adding_.textWords) seen_[id / 64] = 0;
  const auto slot = static_cast<Slot>(documents_.size());
  documents_.push_back(Document{
      coded_.add(std::string_view(reinterpret_cast<const char*>(adding_.bytes.data()), adding_.length)),
      adding_.nameBytes, true});
  ++liveSlots_;
  if (!deferring) {
    listRecent(slot, adding_.textWords, adding_.nameWords);
  } else if (pendingTexts_.start.size() == slot + 1) {
    // Kept for the lists the next rebuild writes.
    for (auto [pending, words] : {std::pair{&pendingTexts_, &adding_.textWords},
                                  std::pair{&pendingNames_, &adding_.nameWords}}) {
      pending->words.insert(pending->words.end(), words->begin(), words->end());
      pending->start.push_back(static_cast<std::uint32_t>(pending->words.size()));
    }
  }
  adding_.length = 0;
  adding_.nameBytes = 0;
  adding_.nameWords.clear();
  adding_.textWords.clear();
  adding_.inText = false;
  return slot;
}

// Gives the capture a new slot with the new name and the old text's codes copied as they are, so
// the text isn't folded or looked up again. The old slot stays live until it is removed.
SearchWordIndex::Slot SearchWordIndex::renamed(Slot slot, std::string_view foldedName) {
  std::vector<std::uint8_t> words;
  encode(foldedName, words);
  const auto nameBytes = static_cast<std::uint32_t>(words.size());
  const Document& old = documents_[slot];
  // Copied before `documents_` grows below, which may move its elements and leave `old` dangling.
  words.insert(words.end(), codedBegin(old) + old.nameBytes, codedEnd(old));
  const auto moved = static_cast<Slot>(documents_.size());
  documents_.push_back(
      Document{coded_.add(std::string_view(reinterpret_cast<const char*>(words.data()), words.size())), nameBytes,
               true});
  ++liveSlots_;
  // A copy, because the second call to `distinctWords` reuses the vector the first one returned.
  const std::vector<WordId> textWords = distinctWords(documents_[moved], false);
  listRecent(moved, textWords, distinctWords(documents_[moved], true));
  return moved;
}

// Empties even the starts, whose count then can't be the slots' plus one. `finish` therefore keeps
// no more words there and `pack` reads them from the slots' codes instead.
void SearchWordIndex::forgetPending() {
  pendingTexts_ = Pending{{}, {}};
  pendingNames_ = Pending{{}, {}};
}

void SearchWordIndex::listRecent(Slot slot, const std::vector<WordId>& textWords,
                                 const std::vector<WordId>& nameWords) {
  // The kept words serve only while they cover every slot in order; this slot isn't added to them,
  // so they are given up.
  forgetPending();
  for (WordId id : textWords) recentTexts_[id].push_back(slot);
  for (WordId id : nameWords) recentNames_[id].push_back(slot);
  ++recentSlots_;
}

// The slot's place stays, empty, so the other slots keep their numbers. The lists still name it,
// and `levels` passes over it until `rebuild` writes them again. A slot out of range or already
// removed changes nothing.
void SearchWordIndex::remove(Slot slot) {
  if (slot >= documents_.size() || !documents_[slot].live) return;
  forgetPending();
  coded_.release(documents_[slot].words);
  documents_[slot] = Document{};
  --liveSlots_;
  ++removedSlots_;
}

void SearchWordIndex::clear() { *this = SearchWordIndex(); }

bool SearchWordIndex::worn() const {
  // With 8000 live slots the limit is 1000, so the 1001st recent or removed slot makes the index
  // worn; below 2048 live slots it stays at 256.
  const std::size_t limit = std::max(fewestWorn, liveSlots_ / 8);
  return recentSlots_ > limit || removedSlots_ > limit;
}

SearchWordIndex::Packed SearchWordIndex::pack(bool name) {
  // Each slot's distinct words are read once, unless they were read as the
  // slots came; the lists are sized first, so each is written once in place.
  Pending& pending = name ? pendingNames_ : pendingTexts_;
  if (pending.start.size() == documents_.size() + 1) return pack(pending, name);
  Pending read;
  read.start.reserve(documents_.size() + 1);
  for (const Document& document : documents_) {
    const auto& words = distinctWords(document, name);
    read.words.insert(read.words.end(), words.begin(), words.end());
    read.start.push_back(static_cast<std::uint32_t>(read.words.size()));
  }
  return pack(read, name);
}

// Lists the slots by their place in `order`, not by their own numbers: with the order 7, 2, slot 7
// is listed as 0 and slot 2 as 1. It uses its own `seen`, so the index's shared scratch is left
// alone.
SearchWordIndex::Packed SearchWordIndex::pack(bool name, const std::vector<Slot>& order) const {
  std::vector<std::uint64_t> seen(wordCount_ / 64 + 1, 0);
  Pending read;
  read.start.reserve(order.size() + 1);
  for (Slot slot : order) {
    distinctWords(documents_[slot], name, seen, read.words);
    read.start.push_back(static_cast<std::uint32_t>(read.words.size()));
  }
  return pack(read, name);
}

// A list is its length in bytes followed by the gaps between its slots, which are small and code
// short: after a first slot 3, the slots 5 and 9 are written as 2 and 4. The slots are walked
// twice, first to size the lists and then to fill them.
SearchWordIndex::Packed SearchWordIndex::pack(const Pending& slots, bool name) const {
  const std::vector<WordId>& distinct = slots.words;
  const std::vector<std::uint32_t>& slotStart = slots.start;
  const auto slotCount = static_cast<Slot>(slotStart.size() - 1);
  const std::size_t wordCount = wordCount_;
  // Each list's bytes are counted first, so each is written once in place.
  std::vector<Slot> last(wordCount, none);
  std::vector<std::uint32_t> length(wordCount, 0);
  for (Slot slot = 0; slot < slotCount; ++slot) {
    for (std::uint32_t i = slotStart[slot]; i < slotStart[slot + 1]; ++i) {
      const WordId id = distinct[i];
      // For a word's first slot the difference from `none` wraps round. `visitSlots` also starts
      // from `none`, so adding it back gives the slot.
      length[id] += static_cast<std::uint32_t>(putLength(slot - last[id]));
      last[id] = slot;
    }
  }
  // Names hold few of the words: only theirs are listed.
  Packed packed;
  std::vector<std::uint32_t> cursor(wordCount, 0);
  std::size_t size = 0, lists = 0;
  for (WordId id = 0; id < wordCount; ++id) {
    // Without names every word gets a list, even an empty one, so a text list's number is the
    // word's number. Name lists are found through `packed.words`, which comes out sorted because
    // the numbers go up.
    if (name && length[id] == 0) continue;
    if (name) packed.words.push_back(id);
    if (lists++ % listsPerBlock == 0) packed.start.push_back(static_cast<std::uint32_t>(size));
    size += putLength(length[id]);
    // The cursor points past the list's length, to where its first gap goes; the length is written
    // just before it.
    cursor[id] = static_cast<std::uint32_t>(size);
    size += length[id];
  }
  packed.start.push_back(static_cast<std::uint32_t>(size));
  packed.bytes.reserve(size);
  // Asked between the reserve and the resize, before the resize writes to this memory for the
  // first time.
  HugePages::prefer(packed.bytes.data(), size);
  packed.bytes.resize(size);
  for (WordId id = 0; id < wordCount; ++id)
    if (!name || length[id] != 0) write(packed.bytes.data() + cursor[id] - putLength(length[id]), length[id]);
  std::fill(last.begin(), last.end(), none);
  for (Slot slot = 0; slot < slotCount; ++slot) {
    for (std::uint32_t i = slotStart[slot]; i < slotStart[slot + 1]; ++i) {
      const WordId id = distinct[i];
      std::uint8_t* out = write(packed.bytes.data() + cursor[id], slot - last[id]);
      cursor[id] = static_cast<std::uint32_t>(out - packed.bytes.data());
      last[id] = slot;
    }
  }
  return packed;
}

// The bytes of one list's gaps, without its length. A number past the last list gives an empty
// range, which `visitSlots` relies on for a word no name holds.
std::pair<const std::uint8_t*, const std::uint8_t*> SearchWordIndex::Packed::list(std::size_t list,
                                                                                  std::size_t lists) const {
  if (list >= lists) return {nullptr, nullptr};
  const std::uint8_t* at = bytes.data() + start[list / listsPerBlock];
  for (std::size_t skipped = list % listsPerBlock; skipped > 0; --skipped) {
    // Each list passed over is skipped by its length, without reading its gaps.
    const std::uint32_t length = take(at);
    at += length;
  }
  const std::uint32_t length = take(at);
  return {at, at + length};
}

// Drops the removed slots, closes the gaps in the numbering and writes all lists anew. The result
// gives each old slot its new number, `none` for a removed one; slot numbers kept elsewhere must
// be changed by it.
std::vector<SearchWordIndex::Slot> SearchWordIndex::rebuild() {
  std::vector<Slot> renumbered(documents_.size(), none);
  std::vector<Document> kept;
  kept.reserve(liveSlots_);
  for (Slot slot = 0; slot < documents_.size(); ++slot) {
    if (!documents_[slot].live) continue;
    renumbered[slot] = static_cast<Slot>(kept.size());
    kept.push_back(std::move(documents_[slot]));
  }
  documents_ = std::move(kept);

  // Words no slot holds any more, once they are many, are forgotten and the
  // others numbered afresh. Only removed slots leave such words behind.
  const std::size_t wordCount = wordCount_;
  std::vector<std::uint8_t> held(wordCount, 0);
  if (removedSlots_ > 0) {
    for (const Document& document : documents_) {
      const std::uint8_t* at = codedBegin(document);
      const std::uint8_t* end = codedEnd(document);
      while (at < end) held[take(at)] = 1;
    }
  }
  const auto heldCount = static_cast<std::size_t>(std::count(held.begin(), held.end(), 1));
  // Both limits must be passed: of 10000 words with 4500 held, the other 5500 are forgotten, but
  // 5000 unheld among 20000 stay, since renumbering codes every slot again.
  if (removedSlots_ > 0 && wordCount - heldCount > deadWordsKept && wordCount - heldCount > heldCount) {
    std::vector<WordId> renamedWords(wordCount, 0);
    std::string letters;
    WordId kept = 0;
    eachWord([&](WordId id, std::uint32_t, std::string_view word) {
      if (held[id] == 0) return;
      // The held words keep their relative order, so the new numbers are simply their places in
      // `letters`.
      renamedWords[id] = kept++;
      letters += word;
      letters += ' ';
    });
    setWords(std::move(letters));
    // Bits are set but not taken back one by one, so those of the forgotten words go only by
    // marking all over again.
    markAllGrams();
    // The new codes gather in an arena of their own because `decode` still reads the old ones from
    // `coded_`, which is replaced after the last slot.
    ByteArena coded;
    coded.reserve(coded_.size() - coded_.unused());
    std::vector<std::uint8_t> words;
    for (Document& document : documents_) {
      // Both parts are read before the name's new length is set: numbered
      // afresh, the name may take fewer bytes.
      const std::vector<WordId> name = decode(document, true);
      const std::vector<WordId> text = decode(document, false);
      words.clear();
      for (WordId id : name) put(words, renamedWords[id]);
      document.nameBytes = static_cast<std::uint32_t>(words.size());
      for (WordId id : text) put(words, renamedWords[id]);
      document.words = coded.add(std::string_view(reinterpret_cast<const char*>(words.data()), words.size()));
    }
    coded_ = std::move(coded);
  } else if (coded_.unused() > 0) {
    std::vector<ByteArena::Ref*> refs;
    refs.reserve(documents_.size());
    for (Document& document : documents_) refs.push_back(&document.words);
    coded_.compact(refs);
  }
  coded_.shrinkToFit();

  letters_.shrink_to_fit();
  blockStart_.shrink_to_fit();
  // The words added since may have outgrown the bits.
  if (grams_.size() * 64 != gramBitsFor(wordCount_)) markAllGrams();
  // Laid out again when words are next added, about three cells for every
  // two words: writing the lists costs far more than that.
  table_ = {};
  recentWords_ = {};
  // Packing may use the words kept by `finish`, so it comes before they are dropped. Their numbers
  // still fit: words are renumbered only after a removal, and `remove` drops the kept words.
  texts_ = pack(false);
  names_ = pack(true);
  forgetPending();
  listedSlots_ = static_cast<Slot>(documents_.size());
  // Words numbered from here on have no packed list, and `visitSlots` looks for them among the
  // recent ones alone.
  listedWords_ = static_cast<WordId>(wordCount_);
  recentTexts_.clear();
  recentNames_.clear();
  recentSlots_ = 0;
  removedSlots_ = 0;
  return renumbered;
}

// Takes the top bits of the product, as many as number the bits of `grams_`: with 65536 bits, the
// top 16. The count of bits must be a power of two.
std::size_t SearchWordIndex::gramBit(std::uint64_t key) const {
  const int bits = std::countr_zero(grams_.size() * 64);
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

std::size_t SearchWordIndex::gramBitsFor(std::size_t words) {
  // Rounding up to a power of two keeps the size the same over a range of counts: 5000 and 8000
  // words both count as 8192, so `rebuild` marks all again only when the range is left.
  return std::clamp(std::bit_ceil(std::max<std::size_t>(words, 1)) * gramBitsPerWord, fewestGramBits, mostGramBits);
}

void SearchWordIndex::markAllGrams() {
  grams_.assign(gramBitsFor(wordCount_) / 64, 0);
  grams_.shrink_to_fit();
  eachWord([&](WordId, std::uint32_t, std::string_view word) { markGrams(word); });
}

// The length stands above the letters, so runs of different lengths have different keys: "ab"
// gives 0x026162. `markGrams` builds the same keys in its own way, and the two must stay alike or
// `matches` would miss words.
std::uint64_t SearchWordIndex::gramKey(std::string_view text, std::size_t at, std::size_t length) {
  std::uint64_t key = length;
  for (std::size_t i = at; i < at + length; ++i) key = (key << 8) | static_cast<unsigned char>(text[i]);
  return key;
}

void SearchWordIndex::markGrams(std::string_view text) {
  // The keys of the runs ending at each byte, kept as the bytes go by.
  std::uint64_t one = 0, two = 0, three = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // The longest goes first, as each is built from the shorter one of the byte before. At the "c"
    // of "abc", `two` still ends in "ab", which gives 0x03616263.
    three = (std::uint64_t{3} << 24) | ((two & 0xFFFF) << 8) | byte;
    two = (std::uint64_t{2} << 16) | ((one & 0xFF) << 8) | byte;
    one = (std::uint64_t{1} << 8) | byte;
    for (const std::uint64_t key : {one, two, three}) {
      // The first byte ends no pair and the second no run of three, so those keys aren't whole yet
      // and are not marked.
      if (key == two && at < 1) continue;
      if (key == three && at < 2) continue;
      const std::size_t bit = gramBit(key);
      grams_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }
}

SearchWordIndex::Matches SearchWordIndex::matches(std::string_view text) const {
  Matches found;
  if (text.empty()) return found;
  // No word holds it when one of its letters, pairs or runs of three is
  // held by none: most words found nowhere end here.
  const std::size_t length = std::min<std::size_t>(text.size(), 3);
  // For "note" the runs "not" and "ote" are checked. A set bit may come from another run with the
  // same place, so passing here proves nothing and the words are still searched.
  for (std::size_t at = 0; at + length <= text.size(); ++at) {
    const std::size_t bit = gramBit(gramKey(text, at, length));
    if ((grams_[bit / 64] >> (bit % 64) & 1) == 0) return found;
  }
  // The words stand one after another with a space after each, so an
  // occurrence never spans two.
  for (std::size_t from = 0; from < letters_.size();) {
    const std::size_t at = findIn(letters_, from, text);
    if (at == std::string_view::npos) break;
    // The word holding it: its block's first word, then those after it.
    const std::size_t block =
        static_cast<std::size_t>(std::upper_bound(blockStart_.begin(), blockStart_.end(), at) - blockStart_.begin() - 1);
    auto id = static_cast<WordId>(block * wordsPerBlock);
    std::size_t start = blockStart_[block];
    std::size_t end = letters_.find(' ', start);
    for (; end < at; ++id) {
      start = end + 1;
      end = letters_.find(' ', start);
    }
    (at == start ? found.atStart : found.inside).push_back(id);
    // Checked apart from the occurrence found, which is the word's first: "ana" is found inside
    // "banana" at its second letter, yet the word also ends with it.
    if (end - start >= text.size() && std::string_view(letters_).substr(end - text.size(), text.size()) == text) {
      found.ending.push_back(id);
      if (at == start && end - start == text.size()) found.exact = id;
    }
    // Goes on after the whole word, so each word is reported once however often it holds the text,
    // and the numbers come out ascending.
    from = end + 1;
  }
  return found;
}

// Visits the packed slots and then the recent ones. Removed slots may be among them, so the
// visitor has to check that a slot is live.
template <typename Visit>
void SearchWordIndex::visitSlots(WordId id, bool name, Visit&& visit) const {
  const Packed& packed = name ? names_ : texts_;
  std::size_t list = id;
  std::size_t lists = listedWords_;
  if (name) {
    lists = packed.words.size();
    auto found = std::lower_bound(packed.words.begin(), packed.words.end(), id);
    list = found != packed.words.end() && *found == id ? static_cast<std::size_t>(found - packed.words.begin()) : lists;
  }
  if (id < listedWords_) {
    auto [at, end] = packed.list(list, lists);
    Slot slot = none;
    while (at < end) {
      slot += take(at);
      visit(slot);
    }
  }
  const auto& recent = name ? recentNames_ : recentTexts_;
  if (recent.empty()) return;
  if (auto found = recent.find(id); found != recent.end())
    for (Slot slot : found->second) visit(slot);
}

// Must come before `levels`, which indexes these arrays by slot and raises what they hold: calls
// without a `prepare` between them add up, each slot keeping its best level.
void SearchWordIndex::prepare(Levels& levels) const {
  levels.text.assign(documents_.size(), absent);
  levels.name.assign(documents_.size(), absent);
  levels.touched.clear();
}

void SearchWordIndex::levels(const Matches& matches, Levels& levels) const {
  auto mark = [&](std::vector<std::uint8_t>& field, Slot slot, Level level) {
    if (!documents_[slot].live) return;
    // Tested before the level is written, so a slot enters `touched` once even when several words,
    // or both its name and its text, reach it.
    if (levels.text[slot] == absent && levels.name[slot] == absent) levels.touched.push_back(slot);
    field[slot] = std::max<std::uint8_t>(field[slot], level);
  };
  for (const auto& [ids, held] : {std::pair{&matches.atStart, atStart}, std::pair{&matches.inside, inside}}) {
    // A copy: clang before 16 lets no lambda take a structured binding.
    const Level level = held;
    for (WordId id : *ids) {
      visitSlots(id, false, [&](Slot slot) { mark(levels.text, slot, level); });
      visitSlots(id, true, [&](Slot slot) { mark(levels.name, slot, level); });
    }
  }
}

// For "red old car" a run such as "hundred old cart" fits: a word ending with "red", exactly
// "old", then one starting with "car". `first` and `last` must be the matches of the first and
// last words.
SearchWordIndex::Phrase SearchWordIndex::phrase(const std::vector<std::string>& words, const Matches& first,
                                                const Matches& last) const {
  // "w1 w2 … wn" occurs in words joined by spaces exactly where one word ends
  // with w1, the next ones are w2 … w(n-1) and the one after starts with wn.
  Phrase phrase;
  phrase.length = words.size();
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    const auto exact = matches(words[i]).exact;
    if (!exact) return phrase;
    phrase.middle.push_back(*exact);
  }
  phrase.marks.assign(wordCount_, 0);
  const std::vector<WordId>& ending = first.ending;
  for (WordId id : ending) phrase.marks[id] |= 1;
  for (WordId id : last.atStart) phrase.marks[id] |= 2;
  // The anchor is a word number that any occurrence must hold, with its place in the phrase. A
  // middle word is one; failing that, the first or last place serves if a single word fits it.
  // Otherwise there is none and the codes are read in full.
  if (!phrase.middle.empty()) {
    phrase.anchor = {phrase.middle.front(), 1};
  } else if (ending.size() == 1) {
    phrase.anchor = {ending.front(), 0};
  } else if (last.atStart.size() == 1) {
    phrase.anchor = {last.atStart.front(), phrase.length - 1};
  }
  phrase.possible = !ending.empty() && !last.atStart.empty();
  if (phrase.anchor) put(phrase.anchorCode, phrase.anchor->first);
  phrase.tokens.reserve(phrase.length);
  return phrase;
}

bool SearchWordIndex::holds(std::span<const WordId> tokens, const Phrase& phrase) {
  if (!phrase.possible || tokens.size() < phrase.length) return false;
  const std::size_t n = phrase.length;
  for (std::size_t i = 0; i + n <= tokens.size(); ++i) {
    if ((phrase.marks[tokens[i]] & 1) != 0 && (phrase.marks[tokens[i + n - 1]] & 2) != 0 &&
        std::equal(phrase.middle.begin(), phrase.middle.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i + 1)))
      return true;
  }
  return false;
}

bool SearchWordIndex::codedHolds(const std::uint8_t* begin, const std::uint8_t* end, const Phrase& phrase) const {
  if (!phrase.possible) return false;
  // The scratch belongs to the phrase and is overwritten here although the phrase is const, so one
  // phrase can't be checked on two threads at once.
  std::vector<WordId>& tokens = phrase.tokens;
  tokens.clear();
  if (!phrase.anchor) {
    for (const std::uint8_t* at = begin; at < end;) tokens.push_back(take(at));
    return holds(tokens, phrase);
  }
  // The anchor's bytes are looked for as they are written: a word starts
  // after the last byte of the one before, which has no high bit.
  const std::size_t offset = phrase.anchor->second;
  const std::vector<std::uint8_t>& code = phrase.anchorCode;
  const std::size_t n = phrase.length;
  std::vector<WordId>& window = tokens;
  window.resize(n);
  for (const std::uint8_t* at = begin; at < end; ++at) {
    at = static_cast<const std::uint8_t*>(std::memchr(at, code[0], static_cast<std::size_t>(end - at)));
    if (at == nullptr) return false;
    if (static_cast<std::size_t>(end - at) < code.size() || std::memcmp(at, code.data(), code.size()) != 0) continue;
    // A high bit in the byte before means these bytes are the tail of a longer code, not a word of
    // their own.
    if (at != begin && (at[-1] & 0x80) != 0) continue;
    // Back to the phrase's first word, then the phrase's words in order.
    const std::uint8_t* first = at;
    bool room = true;
    // Steps back one whole code for each word before the anchor. When the beginning is reached too
    // soon, this anchor can't fit, but a later one may.
    for (std::size_t k = 0; k < offset && room; ++k) {
      if (first == begin) {
        room = false;
        break;
      }
      --first;
      while (first > begin && (first[-1] & 0x80) != 0) --first;
    }
    if (!room) continue;
    const std::uint8_t* next = first;
    std::size_t taken = 0;
    while (taken < n && next < end) window[taken++] = take(next);
    // Too few words are left after this start, and later anchors would leave fewer still, so the
    // search can end.
    if (taken < n) return false;
    if ((phrase.marks[window.front()] & 1) != 0 && (phrase.marks[window.back()] & 2) != 0 &&
        std::equal(phrase.middle.begin(), phrase.middle.end(), window.begin() + 1))
      return true;
  }
  return false;
}

bool SearchWordIndex::textHolds(Slot slot, const Phrase& phrase) const {
  const Document& document = documents_[slot];
  // Starting past the name's bytes keeps a phrase from being found half in the name and half in
  // the text.
  return codedHolds(codedBegin(document) + document.nameBytes, codedEnd(document), phrase);
}

void SearchWordIndex::fetch(Slot slot) const {
  const Document& document = documents_[slot];
  const std::uint8_t* begin = codedBegin(document);
  // Asks for the slot's codes a cache line at a time ahead of a phrase check; it changes no
  // result.
  for (std::size_t line = 0; line < document.words.length; line += 64) __builtin_prefetch(begin + line);
}

bool SearchWordIndex::nameHolds(Slot slot, const Phrase& phrase) const {
  const Document& document = documents_[slot];
  return codedHolds(codedBegin(document), codedBegin(document) + document.nameBytes, phrase);
}

// Joins the words with single spaces, as they were numbered: the folded text, not the text as it
// was written.
std::string SearchWordIndex::foldedText(Slot slot) const {
  std::string text;
  for (WordId id : decode(documents_[slot], false)) {
    if (!text.empty()) text += ' ';
    text += word(id);
  }
  return text;
}

}  // namespace pictrove
