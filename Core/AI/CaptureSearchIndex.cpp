#include "Core/AI/CaptureSearchIndex.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Core/AI/MarkedRuns.h"
#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/SnippetFinder.h"
#include "Core/Base/AsciiRuns.h"
#include "Core/Base/StrictJson.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Words.h"

namespace pictrove {

// What folding keeps between texts; outside the file's own namespace, since
// the index's member type derives from it.
struct FoldScratch {
  std::unordered_map<std::string, std::string> runs;
  std::string lowered;
  std::vector<std::uint64_t> marks;
};

namespace {

using Slot = SearchWordIndex::Slot;

bool isAsciiLetterOrNumber(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26 || static_cast<unsigned char>(c - '0') < 10;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// The full folding of text with characters beyond ASCII.
std::string normalizedThroughIcu(std::string_view text) {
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

// Writes ASCII `text` lowered to `out` and sets a bit in `marks` for each
// letter or number.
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
    const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(fromA, letterSpan), fromA);
    const __m128i fromZero = _mm_sub_epi8(bytes, zero);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, digitSpan), fromZero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_or_si128(_mm_and_si128(letter, lower), _mm_and_si128(digit, bytes)));
    const auto mask = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_or_si128(letter, digit)));
    marks[i / 64] |= mask << (i % 64);
  }
#endif
  for (; i < text.size(); ++i) {
    out[i] = asciiLower(text[i]);
    if (isAsciiLetterOrNumber(text[i])) marks[i / 64] |= std::uint64_t{1} << (i % 64);
  }
}

// Hands the folded words of `text` to `sink`: runs of lowered ASCII with
// their letters and numbers marked (`lowered`), and single words (`word`). ASCII folds byte
// by byte. Text beyond ASCII folds in runs that end only after an ASCII
// white-space byte that an ASCII byte follows: no folding, composition or
// character reaches across such a place, so each run folds on its own.

template <typename Sink>
void foldWords(std::string_view text, FoldScratch* scratch, Sink&& sink) {
  FoldScratch once;
  FoldScratch& kept = scratch != nullptr ? *scratch : once;
  std::string& lowered = kept.lowered;
  std::vector<std::uint64_t>& marks = kept.marks;
  auto* foldings = scratch != nullptr ? &scratch->runs : nullptr;
  auto ascii = [&](std::size_t begin, std::size_t end) {
    // Lowered in one pass that also marks the letters and numbers; the words
    // are the runs of marks.
    const std::size_t length = end - begin;
    lowered.resize(length);
    // A short run, as a query is, is marked without taking memory.
    std::uint64_t few[4] = {};
    std::uint64_t* bits = few;
    if (length / 64 + 1 > std::size(few)) {
      marks.assign(length / 64 + 1, 0);
      bits = marks.data();
    }
    lowerMarking(text.substr(begin, length), lowered.data(), bits);
    sink.lowered(std::string_view(lowered), bits);
  };
  auto folded = [&](std::string_view run) {
    std::string once;
    const std::string* words = &once;
    if (foldings == nullptr) {
      once = normalizedThroughIcu(run);
    } else {
      auto [found, added] = foldings->try_emplace(std::string(run));
      if (added) found->second = normalizedThroughIcu(run);
      words = &found->second;
    }
    const std::string_view all = *words;
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find(' ', start);
      if (end == std::string_view::npos) end = all.size();
      if (end > start) sink.word(all.substr(start, end - start));
      start = end + 1;
    }
  };
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t beyond = AsciiRuns::nextBeyond(text, begin);
    if (beyond == text.size()) {
      ascii(begin, beyond);
      break;
    }
    // The run holding it starts after the last white space before it that
    // an ASCII byte follows, and ends after the first white space after it
    // that an ASCII byte (or the end) follows.
    std::size_t start = beyond;
    while (start > begin && !isAsciiWhiteSpace(text[start - 1])) --start;
    if (start == beyond && start > begin) {
      // White space right before it: that place is no cut.
      --start;
      while (start > begin && !isAsciiWhiteSpace(text[start - 1])) --start;
    }
    ascii(begin, start);
    std::size_t end = beyond;
    while (end < text.size() &&
           !(isAsciiWhiteSpace(text[end]) &&
             (end + 1 == text.size() || static_cast<unsigned char>(text[end + 1]) < 0x80)))
      ++end;
    end = std::min(end + 1, text.size());
    folded(text.substr(start, end - start));
    begin = end;
  }
}

// 0 when absent, `atStart` when some occurrence begins a word, else `inside`.
int wordScore(const std::string& text, const std::string& word, int atStart, int inside) {
  std::size_t position = text.find(word);
  if (position == std::string::npos) return 0;
  while (position != std::string::npos) {
    if (position == 0 || text[position - 1] == ' ') return atStart;
    position = text.find(word, position + word.size());
  }
  return inside;
}

int nameScore(std::uint8_t level) {
  return level == SearchWordIndex::atStart ? 6 : level == SearchWordIndex::inside ? 3 : 0;
}

std::string nameSource(const std::string& path, const std::optional<std::string>& smartName) {
  std::string name = std::filesystem::path(path).filename().stem().string();
  name += ' ';
  if (smartName) name += *smartName;
  return name;
}

}  // namespace

struct CaptureSearchIndex::Foldings : FoldScratch {};

CaptureSearchIndex::CaptureSearchIndex(const std::vector<SearchIndexEntry>& list) {
  std::map<std::string, SearchIndexEntry> entries;
  for (const auto& item : list) entries.insert_or_assign(item.path, item);
  *this = CaptureSearchIndex(std::move(entries));
}

CaptureSearchIndex::CaptureSearchIndex(const std::map<std::string, SearchIndexEntry>& entries) {
  ByteArena texts;
  std::size_t letters = 0;
  for (const auto& node : entries) letters += node.second.text.size();
  texts.reserve(letters);
  std::map<std::string, IndexedCapture> indexed;
  for (const auto& [key, item] : entries)
    indexed.emplace_hint(indexed.end(), key, IndexedCapture{item.path, texts.add(item.text), item.smartName});
  *this = CaptureSearchIndex(std::move(texts), std::move(indexed));
}

CaptureSearchIndex::CaptureSearchIndex(ByteArena texts, std::map<std::string, IndexedCapture> entries)
    : entries_(std::move(entries)), texts_(std::move(texts)) {
  shareKeys(entries_);
  Foldings foldings;
  std::size_t letters = 0;
  for (const auto& node : entries_) letters += node.second.text.length;
  words_.reserve(entries_.size(), letters);
  for (const auto& node : entries_) slots_.insert(addWords(node.first, node.second, &foldings, true), node);
  // Nothing was removed: the slots keep their numbers.
  (void)words_.rebuild();
}

std::optional<CaptureSearchIndex> CaptureSearchIndex::withSavedWords(ByteArena&& texts,
                                                                    std::map<std::string, IndexedCapture>&& entries,
                                                                    std::string_view words) {
  auto restored = SearchWordIndex::restored(words, entries.size());
  if (!restored) return std::nullopt;
  CaptureSearchIndex index;
  index.entries_ = std::move(entries);
  shareKeys(index.entries_);
  index.texts_ = std::move(texts);
  index.words_ = std::move(*restored);
  Slot slot = 0;
  for (const auto& node : index.entries_) index.slots_.insert(slot++, node);
  return index;
}

std::string CaptureSearchIndex::savedWords() const {
  std::vector<Slot> order;
  order.reserve(entries_.size());
  for (const auto& node : entries_) order.push_back(slots_.find(node.first));
  return words_.saved(order);
}

CaptureSearchIndex::CaptureSearchIndex(const CaptureSearchIndex& other)
    : entries_(other.entries_), texts_(other.texts_), words_(other.words_), revision_(other.revision_) {
  link(other);
}

CaptureSearchIndex& CaptureSearchIndex::operator=(const CaptureSearchIndex& other) {
  if (this == &other) return *this;
  const std::uint64_t before = revision_;
  entries_ = other.entries_;
  texts_ = other.texts_;
  words_ = other.words_;
  link(other);
  revision_ = std::max(before, other.revision_) + 1;
  return *this;
}

CaptureSearchIndex& CaptureSearchIndex::operator=(CaptureSearchIndex&& other) noexcept {
  if (this == &other) return *this;
  const std::uint64_t before = revision_;
  // The map's nodes move along, so the paths the slots are keyed by stay.
  entries_ = std::move(other.entries_);
  slots_ = std::move(other.slots_);
  texts_ = std::move(other.texts_);
  words_ = std::move(other.words_);
  revision_ = std::max(before, other.revision_) + 1;
  return *this;
}

void CaptureSearchIndex::link(const CaptureSearchIndex& other) {
  slots_.clear();
  for (const auto& node : entries_) slots_.insert(other.slots_.find(node.first), node);
}

void CaptureSearchIndex::shareKeys(std::map<std::string, IndexedCapture>& entries) {
  for (auto& [key, item] : entries) {
    if (item.pathIsKey || item.path != key) continue;
    std::string().swap(item.path);  // an assignment would keep the room
    item.pathIsKey = true;
  }
}

SearchIndexEntry CaptureSearchIndex::made(const std::string& key, const IndexedCapture& item) const {
  return {pathOf(key, item), std::string(texts_.view(item.text)), item.smartName};
}

std::optional<SearchIndexEntry> CaptureSearchIndex::entry(const std::string& path) const {
  auto found = entries_.find(path);
  if (found == entries_.end()) return std::nullopt;
  return made(found->first, found->second);
}

std::optional<std::string> CaptureSearchIndex::smartName(const std::string& path) const {
  auto found = entries_.find(path);
  return found == entries_.end() ? std::nullopt : found->second.smartName;
}

std::map<std::string, SearchIndexEntry> CaptureSearchIndex::entries() const {
  std::map<std::string, SearchIndexEntry> all;
  for (const auto& [path, item] : entries_) all.emplace_hint(all.end(), path, made(path, item));
  return all;
}

bool operator==(const CaptureSearchIndex& a, const CaptureSearchIndex& b) {
  return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                    [&](const auto& x, const auto& y) {
                      return x.first == y.first && CaptureSearchIndex::pathOf(x.first, x.second) ==
                                                 CaptureSearchIndex::pathOf(y.first, y.second) &&
                             x.second.smartName == y.second.smartName &&
                             a.texts_.view(x.second.text) == b.texts_.view(y.second.text);
                    });
}

void CaptureSearchIndex::put(const std::string& path, const SearchIndexEntry& item) {
  drop(path);
  const bool pathIsKey = item.path == path;
  auto stored = entries_
                    .insert_or_assign(path, IndexedCapture{pathIsKey ? std::string() : item.path,
                                                           texts_.add(item.text), item.smartName, pathIsKey})
                    .first;
  const Slot slot = addWords(path, stored->second, nullptr, false);
  slots_.insert(slot, *stored);
  ++revision_;
  tidy();
}

SearchWordIndex::Slot CaptureSearchIndex::addWords(const std::string& path, const IndexedCapture& item,
                                                  Foldings* foldings, bool deferring) {
  struct Words {
    SearchWordIndex& index;
    void word(std::string_view word) { index.addWord(word); }
    void lowered(std::string_view text, const std::uint64_t* marks) { index.addLowered(text, marks); }
  } words{words_};
  foldWords(nameSource(path, item.smartName), foldings, words);
  words_.startText();
  foldWords(texts_.view(item.text), foldings, words);
  return words_.finish(deferring);
}

void CaptureSearchIndex::drop(const std::string& path) {
  const Slot slot = slots_.find(path);
  if (slot == SlotsByPath::none) return;
  words_.remove(slot);
  slots_.erase(path);
  if (auto found = entries_.find(path); found != entries_.end()) {
    texts_.release(found->second.text);
    entries_.erase(found);
  }
  ++revision_;
}

void CaptureSearchIndex::tidy() {
  // Texts replaced or dropped are given back once they are as many as half
  // the others.
  if (texts_.unused() > (std::size_t{1} << 20) && texts_.unused() * 2 > texts_.size()) {
    std::vector<ByteArena::Ref*> refs;
    refs.reserve(entries_.size());
    for (auto& node : entries_) refs.push_back(&node.second.text);
    texts_.compact(refs);
  }
  if (!words_.worn()) return;
  slots_.renumber(words_.rebuild(), words_.slotCount());
}

void CaptureSearchIndex::update(const SearchIndexEntry& incoming) {
  SearchIndexEntry stored = incoming;
  if (const auto old = entry(incoming.path)) {
    if (stored.text.empty()) stored.text = old->text;
    if (!stored.smartName) stored.smartName = old->smartName;
    if (stored == *old) return;
  }
  put(incoming.path, stored);
}

void CaptureSearchIndex::move(const std::string& from, const std::string& to) {
  auto found = entries_.find(from);
  if (found == entries_.end()) return;
  IndexedCapture moved = std::move(found->second);
  const Slot slot = slots_.find(from);
  slots_.erase(from);
  entries_.erase(found);
  drop(to);
  // The text's words stay; only the file name part of the name changes.
  std::string().swap(moved.path);
  moved.pathIsKey = true;
  const Slot renamed = words_.renamed(slot, normalize(nameSource(to, moved.smartName)));
  words_.remove(slot);
  auto stored = entries_.insert_or_assign(to, std::move(moved)).first;
  slots_.insert(renamed, *stored);
  ++revision_;
  tidy();
}

void CaptureSearchIndex::prune(const std::set<std::string>& keeping) {
  bool dropped = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (keeping.contains(it->first)) {
      ++it;
      continue;
    }
    words_.remove(slots_.find(it->first));
    slots_.erase(it->first);
    texts_.release(it->second.text);
    it = entries_.erase(it);
    dropped = true;
  }
  if (!dropped) return;
  ++revision_;
  tidy();
}

void CaptureSearchIndex::clear() {
  if (entries_.empty()) return;
  slots_.clear();
  entries_.clear();
  texts_ = ByteArena();
  words_.clear();
  ++revision_;
}

std::string CaptureSearchIndex::normalize(std::string_view text) { return normalize(text, nullptr); }

std::string CaptureSearchIndex::normalize(std::string_view text, Foldings* foldings) {
  struct Joined {
    std::string out;
    void word(std::string_view word) {
      if (!out.empty()) out += ' ';
      out += word;
    }
    void lowered(std::string_view text, const std::uint64_t* marks) {
      MarkedRuns::forEach(marks, text.size(), [&](std::size_t begin, std::size_t end) {
        word(text.substr(begin, end - begin));
      });
    }
  } joined;
  joined.out.reserve(text.size());
  foldWords(text, foldings, joined);
  return joined.out;
}

std::optional<std::string> CaptureSearchIndex::snippet(const std::vector<std::string>& words, std::string_view text) {
  return SnippetFinder().find(words, text);
}

namespace {

// The score of a capture the index doesn't hold, by its folded file name
// alone; none when a word is missing from it.
std::optional<int> nameOnlyScore(const std::string& name, const std::vector<std::string>& words,
                                 const std::string& phrase) {
  int score = 0;
  for (const auto& word : words) {
    const int points = wordScore(name, word, 6, 3);
    if (points == 0) return std::nullopt;
    score += points;
  }
  if (words.size() >= 2 && name.find(phrase) != std::string::npos) score += 6;
  return score;
}

// The folded words of a query, collected as they are folded rather than
// joined and split again.
std::vector<std::string> queryWords(std::string_view query) {
  struct Collected {
    std::vector<std::string> words;
    void word(std::string_view word) { words.emplace_back(word); }
    void lowered(std::string_view text, const std::uint64_t* marks) {
      MarkedRuns::forEach(marks, text.size(), [&](std::size_t begin, std::size_t end) {
        words.emplace_back(text.substr(begin, end - begin));
      });
    }
  } collected;
  foldWords(query, nullptr, collected);
  return std::move(collected.words);
}

// Whether `word`, lower-case ASCII, may stand in the file name of `path`:
// false only when it surely doesn't.
bool mayName(const std::string& path, const std::string& word) {
  const void* slash = ::memrchr(path.data(), '/', path.size());
  const std::string_view name =
      slash ? std::string_view(path).substr(std::size_t(static_cast<const char*>(slash) - path.data()) + 1) : path;
  // One pass tells most names apart: those beyond ASCII may fold into the
  // word, and one without its first letter in either case can't hold it.
  // The first search after a start reads every name of a long history this
  // way: eight bytes at a time where the first letter is a folded one.
  const char first = word.empty() ? 0 : word.front();
  bool holdsFirst = word.empty();
  std::size_t at = 0;
  if (first & 0x20) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const std::uint64_t wanted = ones * static_cast<unsigned char>(first);
    for (; at + 8 <= name.size(); at += 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, name.data() + at, 8);
      if (bytes & highs) return true;
      // A zero byte where a byte, its 0x20 bit set, is the first letter.
      const std::uint64_t differs = (bytes | (ones * 0x20)) ^ wanted;
      holdsFirst |= ((differs - ones) & ~differs & highs) != 0;
    }
  }
  for (char c : name.substr(at)) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    holdsFirst |= c == first || (c | 0x20) == first;
  }
  if (!holdsFirst) return false;
  const auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(name.begin(), name.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lowered(a) == b; }) != name.end();
}

}  // namespace

// Best first, newest first among equals, then in the history's order: in
// the history's order first, then by score into runs that keep it, and each
// run by date unless the history already has it newest first, as it mostly
// does.
void CaptureSearchIndex::order(std::vector<Found>& found, const std::vector<HistoryEntry>& entries) {
  if (found.size() * 16 < entries.size()) {
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position < b.position; });
  } else {
    std::vector<std::uint32_t> at(entries.size(), UINT32_MAX);
    for (std::uint32_t i = 0; i < found.size(); ++i) at[found[i].position] = i;
    std::vector<Found> inOrder;
    inOrder.reserve(found.size());
    for (std::uint32_t index : at)
      if (index != UINT32_MAX) inOrder.push_back(found[index]);
    found = std::move(inOrder);
  }
  int best = 0;
  for (const Found& item : found) best = std::max(best, item.score);
  std::vector<std::uint32_t> runStart(static_cast<std::size_t>(best) + 2, 0);
  for (const Found& item : found) ++runStart[static_cast<std::size_t>(best - item.score) + 1];
  for (std::size_t run = 1; run < runStart.size(); ++run) runStart[run] += runStart[run - 1];
  std::vector<Found> ordered(found.size());
  std::vector<std::uint32_t> next(runStart.begin(), runStart.end() - 1);
  for (const Found& item : found) ordered[next[static_cast<std::size_t>(best - item.score)]++] = item;
  const auto newer = [&](const Found& a, const Found& b) { return entries[a.position].date > entries[b.position].date; };
  for (std::size_t run = 0; run + 1 < runStart.size(); ++run) {
    const auto begin = ordered.begin() + runStart[run], end = ordered.begin() + runStart[run + 1];
    if (!std::is_sorted(begin, end, newer)) std::stable_sort(begin, end, newer);
  }
  found = std::move(ordered);
}

std::vector<SearchHit> CaptureSearchIndex::search(std::string_view query, const std::vector<HistoryEntry>& history,
                                                  std::size_t excerpts) const {
  const std::vector<std::string> words = queryWords(query);
  if (words.empty()) {
    std::vector<SearchHit> hits;
    hits.reserve(history.size());
    for (const auto& item : history) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  // A word that no indexed capture holds leaves only the captures the index
  // doesn't hold, found by their file names: told from the index at once,
  // and from the file names without matching the history up.
  const auto absent = std::find_if(words.begin(), words.end(),
                                   [&](const std::string& word) { return words_.matches(word).empty(); });
  if (absent != words.end()) {
    const bool ascii = std::all_of(absent->begin(), absent->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string phrase = Words::joined(words);
    std::vector<Found> found;
    for (std::uint32_t at = 0; at < history.size(); ++at) {
      // Each entry and its path lie apart in memory: those ahead are
      // fetched while this one is read.
      if (at + 8 < history.size()) __builtin_prefetch(&history[at + 8].path);
      if (at + 4 < history.size()) __builtin_prefetch(history[at + 4].path.data());
      const std::string& path = history[at].path;
      // An indexed capture's file name words are all words of the index.
      if (ascii && !mayName(path, *absent)) continue;
      const std::string name = normalize(std::filesystem::path(path).filename().stem().string() + ' ');
      if (const auto score = nameOnlyScore(name, words, phrase)) found.push_back({*score, at, byName});
    }
    order(found, history);
    std::vector<SearchHit> hits;
    hits.reserve(found.size());
    for (const Found& item : found) hits.push_back(SearchHit{history[item.position], item.score, std::nullopt});
    return hits;
  }
  // Matched up in place: the history lives as long as this call.
  return search(query, SearchableHistory(*this, std::shared_ptr<const std::vector<HistoryEntry>>(
                                                    std::shared_ptr<void>(), &history)),
                excerpts);
}

std::vector<SearchHit> CaptureSearchIndex::search(std::string_view query, const SearchableHistory& history,
                                                  std::size_t excerpts) const {
  const std::vector<std::string> words = queryWords(query);
  const std::vector<HistoryEntry>& entries = history.entries();
  std::vector<SearchHit> hits;
  if (words.empty()) {
    hits.reserve(entries.size());
    for (const auto& item : entries) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  if (!history.matches(*this)) return search(query, SearchableHistory(*this, history.entries_), excerpts);

  // A word that no indexed capture holds is told from the index at once;
  // then only captures it doesn't hold may be found.
  std::vector<SearchWordIndex::Matches> matches;
  bool indexedMayHit = true;
  for (const std::string& word : words) {
    SearchWordIndex::Matches found = words_.matches(word);
    if (found.empty()) {
      if (history.unindexed_.empty()) return hits;
      indexedMayHit = false;
      break;
    }
    if (matches.empty()) matches.reserve(words.size());
    matches.push_back(std::move(found));
  }

  // Per slot: how many of the words, in order, it holds, and its score.
  std::vector<std::uint32_t> held;
  std::vector<int> scores;
  std::vector<std::uint8_t> mentioned;
  std::vector<Slot> candidates;
  if (indexedMayHit) {
    const std::size_t slotCount = words_.slotCount();
    held.assign(slotCount, 0);
    scores.assign(slotCount, 0);
    mentioned.assign(slotCount, 0);
    SearchWordIndex::Levels levels;
    words_.prepare(levels);
    for (std::uint32_t k = 0; k < words.size(); ++k) {
      words_.levels(matches[k], levels);
      candidates.clear();
      for (Slot slot : levels.touched) {
        if (held[slot] == k) {
          held[slot] = k + 1;
          scores[slot] += nameScore(levels.name[slot]) + levels.text[slot];
          if (levels.text[slot] != SearchWordIndex::absent) mentioned[slot] = 1;
          candidates.push_back(slot);
        }
        levels.text[slot] = SearchWordIndex::absent;
        levels.name[slot] = SearchWordIndex::absent;
      }
      levels.touched.clear();
      if (candidates.empty()) break;
    }
  }

  const std::string phraseText = Words::joined(words);
  if (words.size() >= 2 && !candidates.empty()) {
    const SearchWordIndex::Phrase phrase = words_.phrase(words, matches.front(), matches.back());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const Slot slot = candidates[i];
      if (i + 6 < candidates.size()) words_.fetch(candidates[i + 6]);
      if (words_.nameHolds(slot, phrase)) {
        scores[slot] += 6;
      } else if (words_.textHolds(slot, phrase)) {
        scores[slot] += 3;
      }
    }
  }

  std::vector<Found> found;
  found.reserve(candidates.size());
  for (Slot slot : candidates) {
    if (slot >= history.firstAt_.size()) continue;
    for (std::uint32_t at = history.firstAt_[slot]; at != SearchableHistory::none; at = history.nextAt_[at])
      found.push_back({scores[slot], at, slot});
  }
  // Captures the index doesn't hold are found by their file names alone.
  for (const auto& unindexed : history.unindexed_)
    if (const auto score = nameOnlyScore(unindexed.name, words, phraseText))
      found.push_back({*score, unindexed.position, byName});
  order(found, entries);

  hits.reserve(found.size());
  SnippetFinder snippets;
  // What the hits ahead need is fetched while this one is cut: their
  // entries first, then what the entries point to.
  const auto fetch = [&](std::size_t i, bool deep) {
    if (i >= found.size()) return;
    const HistoryEntry& entry = entries[found[i].position];
    if (!deep) {
      // The whole entry is copied into the hit.
      for (std::size_t line = 0; line < sizeof entry; line += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(&entry) + line);
      if (found[i].slot != byName) __builtin_prefetch(&slots_.entry(found[i].slot).text);
      return;
    }
    __builtin_prefetch(entry.path.data());
    if (found[i].slot == byName) return;
    const std::string_view text = texts_.view(slots_.entry(found[i].slot).text);
    for (std::size_t line = 0; line < std::min<std::size_t>(text.size(), 512); line += 64)
      __builtin_prefetch(text.data() + line);
  };
  for (std::size_t i = 0; i < std::min<std::size_t>(found.size(), 8); ++i) fetch(i, false);
  for (std::size_t i = 0; i < std::min<std::size_t>(found.size(), 4); ++i) fetch(i, true);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& item = found[i];
    fetch(i + 8, false);
    fetch(i + 4, true);
    std::optional<std::string> excerpt;
    if (hits.size() < excerpts && item.slot != byName && mentioned[item.slot] != 0)
      excerpt = snippets.find(words, texts_.view(slots_.entry(item.slot).text));
    hits.push_back(SearchHit{entries[item.position], item.score, std::move(excerpt)});
  }
  return hits;
}

std::optional<std::string> CaptureSearchIndex::excerpt(std::string_view query, const std::string& path) const {
  const Slot slot = slots_.find(path);
  if (slot == SlotsByPath::none) return std::nullopt;
  const std::vector<std::string> words = queryWords(query);
  const std::string folded = words_.foldedText(slot);
  const bool mentioned = std::any_of(words.begin(), words.end(),
                                     [&](const std::string& word) { return folded.find(word) != std::string::npos; });
  if (!mentioned) return std::nullopt;
  return snippet(words, texts_.view(slots_.entry(slot).text));
}

std::optional<std::string> CaptureSearchIndex::hiddenExcerpt(std::string_view query, const std::string& path) const {
  const Slot slot = slots_.find(path);
  if (slot == SlotsByPath::none) return std::nullopt;
  const std::string hidden = SensitiveTextDetector::redacted(texts_.view(slots_.entry(slot).text), "[hidden]");
  return snippet(queryWords(query), hidden);
}

bool CaptureSearchIndex::namesWord(std::string_view query, std::string_view name) {
  const std::string folded = " " + normalize(name) + " ";
  const std::vector<std::string> words = queryWords(query);
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& word) { return folded.find(word) != std::string::npos; });
}

Json CaptureSearchIndex::toJson() const {
  // The keys are distinct and in order already: appended without the
  // object's look for each one among those before it.
  Json map = Json::object();
  auto& members = map.get_ref<Json::object_t&>();
  members.reserve(entries_.size());
  for (const auto& [path, item] : entries_) members.emplace_back(path, made(path, item).toJson());
  Json object = Json::object();
  object["entries"] = std::move(map);
  return object;
}

std::optional<CaptureSearchIndex> CaptureSearchIndex::fromJson(const Json& v) {
  const Json* map = json::member(v, "entries");
  if (map == nullptr || !map->is_object()) return std::nullopt;
  std::map<std::string, SearchIndexEntry> entries;
  for (const auto& [path, value] : map->items()) {
    auto item = SearchIndexEntry::fromJson(value);
    if (!item) return std::nullopt;
    entries.insert_or_assign(path, std::move(*item));
  }
  return CaptureSearchIndex(std::move(entries));
}

}  // namespace pictrove
