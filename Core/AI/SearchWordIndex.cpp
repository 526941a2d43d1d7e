#include "Core/AI/SearchWordIndex.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictrove {

namespace {

std::uint32_t hashOf(std::string_view word) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(word));
}

void eraseOne(std::vector<SearchWordIndex::Slot>& slots, SearchWordIndex::Slot slot) {
  auto found = std::find(slots.begin(), slots.end(), slot);
  if (found == slots.end()) return;
  *found = slots.back();
  slots.pop_back();
}

std::size_t pair(unsigned char a, unsigned char b) { return (std::size_t{a} << 8) | b; }

// Two bits for a pair of neighbouring words in one slot's filter. The slot is
// mixed in so that a pair whose bits a very common pair also sets in one
// text doesn't collide in every text.
std::pair<std::size_t, std::size_t> pairBits(SearchWordIndex::Slot slot, SearchWordIndex::WordId a,
                                             SearchWordIndex::WordId b, std::size_t bits) {
  std::uint64_t x = (std::uint64_t{a} * 0x9E3779B97F4A7C15ULL) ^ (std::uint64_t{b} * 0xC2B2AE3D27D4EB4FULL) ^
                    ((std::uint64_t{slot} + 1) * 0x165667B19E3779F9ULL);
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 32;
  return {static_cast<std::size_t>(x) & (bits - 1), static_cast<std::size_t>(x >> 40) & (bits - 1)};
}

// Past this many words with no capture left, the word lists are rebuilt.
constexpr std::size_t deadWordsKept = 4096;

}  // namespace

std::vector<SearchWordIndex::WordId> SearchWordIndex::words(std::string_view folded) {
  std::vector<WordId> ids;
  if (folded.empty()) return ids;
  ids.reserve(static_cast<std::size_t>(std::count(folded.begin(), folded.end(), ' ')) + 1);
  std::size_t start = 0;
  while (start < folded.size()) {
    std::size_t end = folded.find(' ', start);
    if (end == std::string_view::npos) end = folded.size();
    if (end > start) ids.push_back(intern(folded.substr(start, end - start)));
    start = end + 1;
  }
  return ids;
}

const SearchWordIndex::Word* SearchWordIndex::find(std::string_view word, WordId* id) const {
  const std::uint32_t hash = hashOf(word);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Cell& cell = table_[at];
    if (cell.id == 0) return nullptr;
    if (cell.hash == hash && words_[cell.id - 1].text == word) {
      if (id != nullptr) *id = cell.id - 1;
      return &words_[cell.id - 1];
    }
  }
}

void SearchWordIndex::rehash(std::size_t size) {
  table_.assign(size, Cell{});
  const std::size_t mask = size - 1;
  for (WordId id = 0; id < words_.size(); ++id) {
    const std::uint32_t hash = hashOf(words_[id].text);
    std::size_t at = hash & mask;
    while (table_[at].id != 0) at = (at + 1) & mask;
    table_[at] = {hash, id + 1};
  }
}

SearchWordIndex::WordId SearchWordIndex::intern(std::string_view word) {
  const std::uint32_t hash = hashOf(word);
  const std::size_t mask = table_.size() - 1;
  std::size_t at = hash & mask;
  for (; table_[at].id != 0; at = (at + 1) & mask)
    if (table_[at].hash == hash && words_[table_[at].id - 1].text == word) return table_[at].id - 1;
  const auto id = static_cast<WordId>(words_.size());
  words_.push_back(Word{std::string(word), {}, {}});
  seen_.push_back(0);
  table_[at] = {hash, id + 1};
  if (words_.size() * 2 > table_.size()) rehash(table_.size() * 2);
  std::vector<std::size_t> seen;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto byte = static_cast<unsigned char>(word[i]);
    seen.push_back(0x10000 + byte);
    if (i + 1 < word.size()) seen.push_back(pair(byte, static_cast<unsigned char>(word[i + 1])));
  }
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  for (std::size_t key : seen) {
    if (key >= 0x10000) {
      byByte_[key - 0x10000].push_back(id);
    } else {
      byPair_[key].push_back(id);
    }
  }
  return id;
}

const std::vector<SearchWordIndex::WordId>& SearchWordIndex::distinct(const std::vector<WordId>& ids) {
  if (++round_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    round_ = 1;
  }
  distinct_.clear();
  for (WordId id : ids) {
    if (seen_[id] == round_) continue;
    seen_[id] = round_;
    distinct_.push_back(id);
  }
  return distinct_;
}

void SearchWordIndex::post(Slot slot, const std::vector<WordId>& ids, bool name) {
  for (WordId id : distinct(ids)) {
    Word& word = words_[id];
    if (word.inTexts.empty() && word.inNames.empty()) ++liveWords_;
    (name ? word.inNames : word.inTexts).push_back(slot);
  }
}

void SearchWordIndex::unpost(Slot slot, const std::vector<WordId>& ids, bool name) {
  for (WordId id : distinct(ids)) {
    Word& word = words_[id];
    eraseOne(name ? word.inNames : word.inTexts, slot);
    if (word.inNames.empty() && word.inTexts.empty()) --liveWords_;
  }
}

SearchWordIndex::Slot SearchWordIndex::add(std::string_view foldedText, std::string_view foldedName, bool deferring) {
  Slot slot;
  if (freeSlots_.empty()) {
    slot = static_cast<Slot>(documents_.size());
    documents_.emplace_back();
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  }
  Document& document = documents_[slot];
  document.text = words(foldedText);
  document.pairs = pairFilter(slot, document.text);
  document.name = words(foldedName);
  document.live = true;
  if (deferring) return slot;
  post(slot, document.text, false);
  post(slot, document.name, true);
  return slot;
}

void SearchWordIndex::remove(Slot slot) {
  if (slot >= documents_.size() || !documents_[slot].live) return;
  Document& document = documents_[slot];
  unpost(slot, document.text, false);
  unpost(slot, document.name, true);
  document = Document{};
  freeSlots_.push_back(slot);
  if (words_.size() - liveWords_ > deadWordsKept && words_.size() - liveWords_ > liveWords_) compactWords();
}

void SearchWordIndex::remove(const std::vector<Slot>& slots) {
  // One at a time scans each word's list; many at once, rebuilding is cheaper.
  if (slots.size() < 64) {
    for (Slot slot : slots) remove(slot);
    return;
  }
  for (Slot slot : slots) {
    if (slot >= documents_.size() || !documents_[slot].live) continue;
    documents_[slot] = Document{};
    freeSlots_.push_back(slot);
  }
  rebuildPostings();
  if (words_.size() - liveWords_ > deadWordsKept && words_.size() - liveWords_ > liveWords_) compactWords();
}

void SearchWordIndex::rename(Slot slot, std::string_view foldedName) {
  if (slot >= documents_.size() || !documents_[slot].live) return;
  Document& document = documents_[slot];
  unpost(slot, document.name, true);
  document.name = words(foldedName);
  post(slot, document.name, true);
}

void SearchWordIndex::clear() { *this = SearchWordIndex(); }

void SearchWordIndex::rebuildPostings() {
  for (Word& word : words_) {
    word.inTexts = {};
    word.inNames = {};
  }
  liveWords_ = 0;
  // Counted first, so each list is allocated once at its size.
  std::vector<std::uint32_t> inTexts(words_.size(), 0);
  std::vector<std::uint32_t> inNames(words_.size(), 0);
  for (const Document& document : documents_) {
    if (!document.live) continue;
    for (WordId id : distinct(document.text)) ++inTexts[id];
    for (WordId id : distinct(document.name)) ++inNames[id];
  }
  for (WordId id = 0; id < words_.size(); ++id) {
    words_[id].inTexts.reserve(inTexts[id]);
    words_[id].inNames.reserve(inNames[id]);
  }
  for (Slot slot = 0; slot < documents_.size(); ++slot) {
    if (!documents_[slot].live) continue;
    post(slot, documents_[slot].text, false);
    post(slot, documents_[slot].name, true);
  }
}

void SearchWordIndex::compactWords() {
  std::vector<WordId> renumbered(words_.size(), 0);
  for (auto& list : byByte_) list.clear();
  for (auto& list : byPair_) list.clear();
  std::vector<Word> old = std::move(words_);
  words_.clear();
  seen_.clear();
  round_ = 0;
  table_.assign(1024, Cell{});
  for (WordId id = 0; id < old.size(); ++id) {
    if (old[id].inTexts.empty() && old[id].inNames.empty()) continue;
    renumbered[id] = intern(old[id].text);
    words_[renumbered[id]].inTexts = std::move(old[id].inTexts);
    words_[renumbered[id]].inNames = std::move(old[id].inNames);
  }
  for (Slot slot = 0; slot < documents_.size(); ++slot) {
    Document& document = documents_[slot];
    for (WordId& id : document.text) id = renumbered[id];
    for (WordId& id : document.name) id = renumbered[id];
    document.pairs = pairFilter(slot, document.text);
  }
}

const std::vector<SearchWordIndex::WordId>& SearchWordIndex::candidates(std::string_view word) const {
  const auto* best = &byByte_[static_cast<unsigned char>(word[0])];
  for (std::size_t i = 0; i + 1 < word.size(); ++i) {
    const auto& list = byPair_[pair(static_cast<unsigned char>(word[i]), static_cast<unsigned char>(word[i + 1]))];
    if (list.size() < best->size()) best = &list;
  }
  return *best;
}

SearchWordIndex::Matches SearchWordIndex::matches(std::string_view word) const {
  Matches found;
  if (word.empty()) return found;
  for (WordId id : candidates(word)) {
    const Word& candidate = words_[id];
    if (candidate.inTexts.empty() && candidate.inNames.empty()) continue;
    const std::size_t position = candidate.text.find(word);
    if (position == 0) {
      found.atStart.push_back(id);
    } else if (position != std::string::npos) {
      found.inside.push_back(id);
    }
  }
  return found;
}

void SearchWordIndex::prepare(Levels& levels) const {
  levels.text.assign(documents_.size(), absent);
  levels.name.assign(documents_.size(), absent);
  levels.touched.clear();
}

void SearchWordIndex::levels(const Matches& matches, Levels& levels) const {
  auto mark = [&](std::vector<std::uint8_t>& field, Slot slot, Level level) {
    if (levels.text[slot] == absent && levels.name[slot] == absent) levels.touched.push_back(slot);
    field[slot] = std::max<std::uint8_t>(field[slot], level);
  };
  for (WordId id : matches.atStart) {
    for (Slot slot : words_[id].inTexts) mark(levels.text, slot, atStart);
    for (Slot slot : words_[id].inNames) mark(levels.name, slot, atStart);
  }
  for (WordId id : matches.inside) {
    for (Slot slot : words_[id].inTexts) mark(levels.text, slot, inside);
    for (Slot slot : words_[id].inNames) mark(levels.name, slot, inside);
  }
}

SearchWordIndex::Phrase SearchWordIndex::phrase(const std::vector<std::string>& words, const Matches& first,
                                                const Matches& last) const {
  // "w1 w2 … wn" occurs in words joined by spaces exactly where one word ends
  // with w1, the next ones are w2 … w(n-1) and the one after starts with wn.
  Phrase phrase;
  phrase.length = words.size();
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    WordId id = 0;
    if (find(words[i], &id) == nullptr) return phrase;
    phrase.middle.push_back(id);
  }
  phrase.marks.assign(words_.size(), 0);
  const std::string& head = words.front();
  std::vector<WordId> ending;
  for (const auto* list : {&first.atStart, &first.inside})
    for (WordId id : *list)
      if (words_[id].text.ends_with(head)) {
        phrase.marks[id] |= 1;
        ending.push_back(id);
      }
  for (WordId id : last.atStart) phrase.marks[id] |= 2;
  // The words that can stand at each place of the phrase.
  std::vector<std::vector<WordId>> places{ending};
  for (WordId id : phrase.middle) places.push_back({id});
  places.push_back(last.atStart);
  for (std::size_t k = 0; k + 1 < places.size(); ++k) {
    if (places[k].size() * places[k + 1].size() > 16) continue;
    auto& group = phrase.neighbours.emplace_back();
    for (WordId a : places[k])
      for (WordId b : places[k + 1]) group.emplace_back(a, b);
  }
  if (!phrase.middle.empty()) {
    phrase.anchor = {phrase.middle.front(), 1};
  } else if (ending.size() == 1) {
    phrase.anchor = {ending.front(), 0};
  } else if (last.atStart.size() == 1) {
    phrase.anchor = {last.atStart.front(), phrase.length - 1};
  }
  phrase.possible = !ending.empty() && !last.atStart.empty();
  return phrase;
}

bool SearchWordIndex::holds(const std::vector<WordId>& tokens, const Phrase& phrase) {
  if (!phrase.possible || tokens.size() < phrase.length) return false;
  const std::size_t n = phrase.length;
  auto at = [&](std::size_t i) {
    return (phrase.marks[tokens[i]] & 1) != 0 && (phrase.marks[tokens[i + n - 1]] & 2) != 0 &&
           std::equal(phrase.middle.begin(), phrase.middle.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i + 1));
  };
  if (phrase.anchor) {
    // A plain search for one word runs much faster than a lookup per word.
    const auto [id, offset] = *phrase.anchor;
    const std::size_t last = tokens.size() - (n - 1 - offset);
    std::size_t i = offset;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(id));
    for (; i + 4 <= last; i += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tokens.data() + i));
      int found = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted)));
      while (found != 0) {
        const int lane = __builtin_ctz(static_cast<unsigned>(found));
        if (at(i + static_cast<std::size_t>(lane) - offset)) return true;
        found &= found - 1;
      }
    }
#endif
    for (; i < last; ++i)
      if (tokens[i] == id && at(i - offset)) return true;
    return false;
  }
  for (std::size_t i = 0; i + n <= tokens.size(); ++i)
    if (at(i)) return true;
  return false;
}

std::vector<std::uint64_t> SearchWordIndex::pairFilter(Slot slot, const std::vector<WordId>& tokens) {
  // About eight bits a pair, two set: one text in twenty that lacks a pair passes.
  std::size_t bits = 64;
  while (bits < tokens.size() * 8) bits *= 2;
  std::vector<std::uint64_t> filter(bits / 64, 0);
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto [first, second] = pairBits(slot, tokens[i], tokens[i + 1], bits);
    filter[first / 64] |= std::uint64_t{1} << (first % 64);
    filter[second / 64] |= std::uint64_t{1} << (second % 64);
  }
  return filter;
}

bool SearchWordIndex::mayHold(Slot slot, const std::vector<std::uint64_t>& filter, const Phrase& phrase) {
  const std::size_t bits = filter.size() * 64;
  auto set = [&](std::size_t bit) { return (filter[bit / 64] >> (bit % 64) & 1) != 0; };
  for (const auto& group : phrase.neighbours) {
    const bool any = std::any_of(group.begin(), group.end(), [&](const auto& pair) {
      const auto [first, second] = pairBits(slot, pair.first, pair.second, bits);
      return set(first) && set(second);
    });
    if (!any) return false;
  }
  return true;
}

bool SearchWordIndex::textHolds(Slot slot, const Phrase& phrase) const {
  const Document& document = documents_[slot];
  return phrase.possible && mayHold(slot, document.pairs, phrase) && holds(document.text, phrase);
}

bool SearchWordIndex::nameHolds(Slot slot, const Phrase& phrase) const { return holds(documents_[slot].name, phrase); }

std::string SearchWordIndex::foldedText(Slot slot) const {
  std::string text;
  for (WordId id : documents_[slot].text) {
    if (!text.empty()) text += ' ';
    text += words_[id].text;
  }
  return text;
}

}  // namespace pictrove
