/*
 * Stores captures' texts and smart names by path and finds the indexed captures that hold every
 * query word. entries_ owns the records, texts_ the bytes of their texts, words_ the folded words
 * by slot number, and slots_ ties a path to its slot, so these four have to change together. Edits
 * raise revision_, and put, move and prune end with tidy, which may renumber slots. A search
 * scores the slots that hold all words, maps them to history positions, adds unindexed captures by
 * file name, then orders the hits and cuts excerpts.
 */
#include "Core/AI/CaptureSearchIndex.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Core/AI/MarkedRuns.h"
#include "Core/AI/SearchScoring.h"
#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/SnippetFinder.h"
#include "Core/AI/WordFolding.h"
#include "Core/Base/StrictJson.h"
#include "Core/Base/Words.h"

namespace pictrove {

namespace {

using Slot = SearchWordIndex::Slot;
using SearchScoring::nameOnlyScore;
using SearchScoring::nameSource;
using SearchScoring::queryWords;

// Maps the levels of a match in the name only; the level of a match in the text is added to a
// score as the number it is.
int nameScore(std::uint8_t level) {
  return level == SearchWordIndex::atStart ? 6 : level == SearchWordIndex::inside ? 3 : 0;
}

}  // namespace

struct CaptureSearchIndex::Foldings : WordFolding::Scratch {};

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

// The other building constructors end here. Every capture's words are added with deferring on, and
// one rebuild at the end completes them all.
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

// slots_ isn't copied, because it refers to nodes of the source's map. link ties the same slot
// numbers, still valid in the copied words_, to this map's own nodes.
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
  // Goes above both former numbers: contents with revision 3 assigned over an index at 7 give 8,
  // so no number this index had comes back.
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

// Drops an item's own path when it equals its key, so the path isn't stored twice; pathOf then has
// to be given the key.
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

// Compares contents only: slots, revisions and the layout of the arenas may differ. Each text is
// read through its own index's arena, as a ref means nothing in another one.
bool operator==(const CaptureSearchIndex& a, const CaptureSearchIndex& b) {
  return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                    [&](const auto& x, const auto& y) {
                      return x.first == y.first && CaptureSearchIndex::pathOf(x.first, x.second) ==
                                                 CaptureSearchIndex::pathOf(y.first, y.second) &&
                             x.second.smartName == y.second.smartName &&
                             a.texts_.view(x.second.text) == b.texts_.view(y.second.text);
                    });
}

// Replaces whatever is stored under the path. The old entry goes first, so its words, slot and
// text bytes are released; drop raises the revision too, so a replacement counts twice. The path
// mustn't be a reference into entries_, because drop may erase that node.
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

// Feeds the name and then the text into words_ and returns the new slot. startText marks the
// border between them, so the calls can't change order: name matches score differently from text
// matches. The local Words type passes on both forms fold can report, single words and lowered
// text with marks.
SearchWordIndex::Slot CaptureSearchIndex::addWords(const std::string& path, const IndexedCapture& item,
                                                  Foldings* foldings, bool deferring) {
  struct Words {
    SearchWordIndex& index;
    void word(std::string_view word) { index.addWord(word); }
    void lowered(std::string_view text, const std::uint64_t* marks) { index.addLowered(text, marks); }
  } words{words_};
  WordFolding::fold(nameSource(path, item.smartName), foldings, words);
  words_.startText();
  WordFolding::fold(texts_.view(item.text), foldings, words);
  return words_.finish(deferring);
}

// Does nothing for a path without a slot. The slot goes before the map node whose path it is keyed
// by, and the text is released while the node still holds its ref. Callers run tidy themselves.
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

// Called last in an edit, because a rebuild may renumber slots and make a Slot held in a local
// variable stale.
void CaptureSearchIndex::tidy() {
  // Texts replaced or dropped are given back once they are as many as half
  // the others.
  if (texts_.unused() > (std::size_t{1} << 20) && texts_.unused() * 2 > texts_.size()) {
    // An arena of size 3 MiB gets here once more than 1.5 MiB are unused; with 1 MiB or less
    // unused it is left alone. The refs are passed by pointer so compact can change them where
    // they stand in the map.
    std::vector<ByteArena::Ref*> refs;
    refs.reserve(entries_.size());
    for (auto& node : entries_) refs.push_back(&node.second.text);
    texts_.compact(refs);
  }
  if (!words_.worn()) return;
  slots_.renumber(words_.rebuild(), words_.slotCount());
}

// Merges instead of replacing: an empty text or absent smart name keeps the stored one, so this
// can't erase either, while put can. An update that changes nothing returns early and leaves the
// revision alone.
void CaptureSearchIndex::update(const SearchIndexEntry& incoming) {
  SearchIndexEntry stored = incoming;
  if (const auto old = entry(incoming.path)) {
    if (stored.text.empty()) stored.text = old->text;
    if (!stored.smartName) stored.smartName = old->smartName;
    if (stored == *old) return;
  }
  put(incoming.path, stored);
}

// Renames a capture without folding its text again. An unknown source changes nothing, while a
// capture already stored at the destination is replaced. The text ref travels with the item, so
// its bytes are not released.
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
  // Needs the old slot's words, so that slot is removed only afterwards. It is still valid here
  // because drop doesn't tidy.
  const Slot renamed = words_.renamed(slot, normalize(nameSource(to, moved.smartName)));
  words_.remove(slot);
  auto stored = entries_.insert_or_assign(to, std::move(moved)).first;
  slots_.insert(renamed, *stored);
  ++revision_;
  tidy();
}

// Does drop's work in one pass over the map, with one revision step and one tidy for all removals;
// an empty set removes every capture.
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

// slots_ is cleared before the nodes it refers to. The revision goes up rather than back to zero,
// so earlier numbers don't come back.
void CaptureSearchIndex::clear() {
  if (entries_.empty()) return;
  slots_.clear();
  entries_.clear();
  texts_ = ByteArena();
  words_.clear();
  ++revision_;
}

std::string CaptureSearchIndex::normalize(std::string_view text) { return normalize(text, nullptr); }

// Gives the folded words joined by single spaces, with none at the ends. Folding reports either a
// single word or a lowered stretch whose marks say which bytes belong to words; each marked run is
// then one word.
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
  WordFolding::fold(text, foldings, joined);
  return joined.out;
}

std::optional<std::string> CaptureSearchIndex::snippet(const std::vector<std::string>& words, std::string_view text) {
  return SnippetFinder().find(words, text);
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
      if (ascii && !SearchScoring::mayName(path, *absent)) continue;
      const std::string name = normalize(std::filesystem::path(path).filename().stem().string() + ' ');
      if (const auto score = nameOnlyScore(name, words, phrase)) found.push_back({*score, at, byName});
    }
    SearchScoring::order(found, history);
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
  // Slots noted in the history hold only for the index state it was matched with, so a stale one
  // is matched anew from the same entries.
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
        // A slot stays in only if it held all earlier words. One touched by words 0 and 2 but not
        // 1 still has 1 here when k is 2, so it is left out.
        if (held[slot] == k) {
          held[slot] = k + 1;
          scores[slot] += nameScore(levels.name[slot]) + levels.text[slot];
          if (levels.text[slot] != SearchWordIndex::absent) mentioned[slot] = 1;
          candidates.push_back(slot);
        }
        // Wiped for touched slots only, including those that failed the test, so the next word
        // starts from clean levels without a pass over all slots.
        levels.text[slot] = SearchWordIndex::absent;
        levels.name[slot] = SearchWordIndex::absent;
      }
      levels.touched.clear();
      if (candidates.empty()) break;
    }
  }

  const std::string phraseText = Words::joined(words);
  // A lone word has no phrase to look for. The bonus is 6 in the name or else 3 in the text, never
  // both.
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
    // Indexed captures that the history doesn't list add no hit. Entries sharing a slot are
    // chained through nextAt_, and each becomes a hit with the same score.
    if (slot >= history.firstAt_.size()) continue;
    for (std::uint32_t at = history.firstAt_[slot]; at != SearchableHistory::none; at = history.nextAt_[at])
      found.push_back({scores[slot], at, slot});
  }
  // Captures the index doesn't hold are found by their file names alone.
  for (const auto& unindexed : history.unindexed_)
    if (const auto score = nameOnlyScore(unindexed.name, words, phraseText))
      found.push_back({*score, unindexed.position, byName});
  SearchScoring::order(found, entries);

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
      if (found[i].source != byName) __builtin_prefetch(&slots_.entry(found[i].source).text);
      return;
    }
    __builtin_prefetch(entry.path.data());
    if (found[i].source == byName) return;
    const std::string_view text = texts_.view(slots_.entry(found[i].source).text);
    for (std::size_t line = 0; line < std::min<std::size_t>(text.size(), 512); line += 64)
      __builtin_prefetch(text.data() + line);
  };
  // The loop below fetches 8 and 4 ahead, so the first hits need this head start. The shallow step
  // comes first because the deep one reads the entry itself.
  for (std::size_t i = 0; i < std::min<std::size_t>(found.size(), 8); ++i) fetch(i, false);
  for (std::size_t i = 0; i < std::min<std::size_t>(found.size(), 4); ++i) fetch(i, true);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& item = found[i];
    fetch(i + 8, false);
    fetch(i + 4, true);
    std::optional<std::string> excerpt;
    // Just the first hits, as many as excerpts says, can get one, and only if a query word is in
    // their text. The byName test guards the lookup in mentioned.
    if (hits.size() < excerpts && item.source != byName && mentioned[item.source] != 0)
      excerpt = snippets.find(words, texts_.view(slots_.entry(item.source).text));
    hits.push_back(SearchHit{entries[item.position], item.score, std::move(excerpt)});
  }
  return hits;
}

// Checks the folded text kept in words_ before cutting, so a capture found by its name alone gives
// nothing, as does a query without words or a path not indexed.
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
  // Redacts the whole text before cutting, so a detected item that the excerpt's edge would split
  // is replaced in full.
  const std::string hidden = SensitiveTextDetector::redacted(texts_.view(slots_.entry(slot).text), "[hidden]");
  return snippet(queryWords(query), hidden);
}

// One query word is enough, unlike for indexed captures in search, and it may lie inside a longer
// word of the name; a query without words gives false.
bool CaptureSearchIndex::namesWord(std::string_view query, std::string_view name) {
  const std::string folded = " " + normalize(name) + " ";
  const std::vector<std::string> words = queryWords(query);
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& word) { return folded.find(word) != std::string::npos; });
}

// Only the captures are written; slots and words are made again on reading.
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

// All or nothing: one entry that can't be read rejects the whole index.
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
