#include "Core/AI/CaptureSearchIndex.h"

#include <algorithm>
#include <filesystem>

#include "Core/AI/SnippetFinder.h"
#include "Core/Base/StrictJson.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Words.h"

namespace pictrove {

namespace {

using Slot = SearchWordIndex::Slot;

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiLetterOrNumber(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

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

CaptureSearchIndex::CaptureSearchIndex(const std::vector<SearchIndexEntry>& list) {
  std::map<std::string, SearchIndexEntry> entries;
  for (const auto& item : list) entries.insert_or_assign(item.path, item);
  *this = CaptureSearchIndex(std::move(entries));
}

CaptureSearchIndex::CaptureSearchIndex(std::map<std::string, SearchIndexEntry> entries) : entries_(std::move(entries)) {
  Foldings foldings;
  for (const auto& [path, item] : entries_) {
    const std::string text = normalize(item.text, &foldings);
    slots_.emplace(path, words_.add(text, normalize(nameSource(path, item.smartName), &foldings), true));
  }
  words_.rebuildPostings();
}

const SearchIndexEntry* CaptureSearchIndex::entry(const std::string& path) const {
  auto found = entries_.find(path);
  return found == entries_.end() ? nullptr : &found->second;
}

void CaptureSearchIndex::put(const std::string& path, SearchIndexEntry item, Foldings* foldings) {
  drop(path);
  slots_.emplace(path, words_.add(normalize(item.text, foldings), normalize(nameSource(path, item.smartName), foldings)));
  entries_.insert_or_assign(path, std::move(item));
  ++revision_;
}

void CaptureSearchIndex::drop(const std::string& path) {
  auto found = slots_.find(path);
  if (found == slots_.end()) return;
  words_.remove(found->second);
  slots_.erase(found);
  entries_.erase(path);
  ++revision_;
}

void CaptureSearchIndex::update(const SearchIndexEntry& incoming) {
  SearchIndexEntry stored = incoming;
  if (const SearchIndexEntry* old = entry(incoming.path)) {
    if (stored.text.empty()) stored.text = old->text;
    if (!stored.smartName) stored.smartName = old->smartName;
    if (stored == *old) return;
  }
  put(incoming.path, std::move(stored));
}

void CaptureSearchIndex::move(const std::string& from, const std::string& to) {
  auto found = entries_.find(from);
  if (found == entries_.end()) return;
  SearchIndexEntry moved = std::move(found->second);
  const Slot slot = slots_.at(from);
  entries_.erase(found);
  slots_.erase(from);
  drop(to);
  // The text's words stay; only the file name part of the name changes.
  moved.path = to;
  words_.rename(slot, normalize(nameSource(to, moved.smartName)));
  slots_.emplace(to, slot);
  entries_.insert_or_assign(to, std::move(moved));
  ++revision_;
}

void CaptureSearchIndex::prune(const std::set<std::string>& keeping) {
  std::vector<Slot> dropped;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (keeping.contains(it->first)) {
      ++it;
      continue;
    }
    auto slot = slots_.find(it->first);
    dropped.push_back(slot->second);
    slots_.erase(slot);
    it = entries_.erase(it);
  }
  if (dropped.empty()) return;
  words_.remove(dropped);
  ++revision_;
}

void CaptureSearchIndex::clear() {
  if (entries_.empty()) return;
  entries_.clear();
  slots_.clear();
  words_.clear();
  ++revision_;
}

std::string CaptureSearchIndex::normalize(std::string_view text) { return normalize(text, nullptr); }

std::string CaptureSearchIndex::normalize(std::string_view text, Foldings* foldings) {
  // ASCII folds byte by byte. The text is cut into runs only after an ASCII
  // white-space byte that an ASCII byte follows: no folding, composition or
  // character reaches across such a place, so each run folds on its own.
  std::string out;
  out.reserve(text.size());
  auto append = [&](std::string_view run) {
    if (isAscii(run)) {
      // Written in place: at most one byte per byte of the run and a space.
      std::size_t length = out.size();
      out.resize(length + run.size() + 1);
      bool apart = length > 0;
      for (char c : run) {
        if (!isAsciiLetterOrNumber(c)) {
          apart = length > 0;
          continue;
        }
        if (apart) out[length++] = ' ';
        apart = false;
        out[length++] = asciiLower(c);
      }
      out.resize(length);
      return;
    }
    std::string words;
    if (foldings == nullptr) {
      words = normalizedThroughIcu(run);
    } else {
      auto [found, added] = foldings->try_emplace(std::string(run));
      if (added) found->second = normalizedThroughIcu(run);
      words = found->second;
    }
    if (words.empty()) return;
    if (!out.empty()) out += ' ';
    out += words;
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isAsciiWhiteSpace(text[i])) continue;
    if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80) continue;
    append(text.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < text.size()) append(text.substr(start));
  return out;
}

std::optional<std::string> CaptureSearchIndex::snippet(const std::vector<std::string>& words, std::string_view text) {
  return SnippetFinder().find(words, text);
}

std::vector<SearchHit> CaptureSearchIndex::search(std::string_view query, const std::vector<HistoryEntry>& history,
                                                  std::size_t excerpts) const {
  if (normalize(query).empty()) {
    std::vector<SearchHit> hits;
    hits.reserve(history.size());
    for (const auto& item : history) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  return search(query, SearchableHistory(*this, history), excerpts);
}

std::vector<SearchHit> CaptureSearchIndex::search(std::string_view query, const SearchableHistory& history,
                                                  std::size_t excerpts) const {
  const std::vector<std::string> words = splitAtSpaces(normalize(query));
  const std::vector<HistoryEntry>& entries = history.entries();
  std::vector<SearchHit> hits;
  if (words.empty()) {
    hits.reserve(entries.size());
    for (const auto& item : entries) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  if (!history.matches(*this)) return search(query, SearchableHistory(*this, entries), excerpts);

  // Per slot: how many of the words, in order, it holds, and its score.
  const std::size_t slotCount = words_.slotCount();
  std::vector<std::uint32_t> held(slotCount, 0);
  std::vector<int> scores(slotCount, 0);
  std::vector<std::uint8_t> mentioned(slotCount, 0);
  std::vector<SearchWordIndex::Matches> matches;
  std::vector<Slot> candidates;
  SearchWordIndex::Levels levels;
  words_.prepare(levels);
  for (std::uint32_t k = 0; k < words.size(); ++k) {
    matches.push_back(words_.matches(words[k]));
    words_.levels(matches.back(), levels);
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

  const std::string phraseText = Words::joined(words);
  if (words.size() >= 2 && !candidates.empty()) {
    const SearchWordIndex::Phrase phrase = words_.phrase(words, matches.front(), matches.back());
    for (Slot slot : candidates) {
      if (words_.nameHolds(slot, phrase)) {
        scores[slot] += 6;
      } else if (words_.textHolds(slot, phrase)) {
        scores[slot] += 3;
      }
    }
  }

  struct Found {
    int score;
    Date date;
    std::uint32_t position;
    Slot slot;
  };
  std::vector<Found> found;
  found.reserve(candidates.size());
  for (Slot slot : candidates) {
    if (slot >= history.firstAt_.size()) continue;
    for (std::uint32_t at = history.firstAt_[slot]; at != SearchableHistory::none; at = history.nextAt_[at])
      found.push_back({scores[slot], entries[at].date, at, slot});
  }
  // Captures the index doesn't hold are found by their file names alone.
  for (const auto& unindexed : history.unindexed_) {
    int score = 0;
    bool everyWord = true;
    for (const auto& word : words) {
      const int points = wordScore(unindexed.name, word, 6, 3);
      if (points == 0) {
        everyWord = false;
        break;
      }
      score += points;
    }
    if (!everyWord) continue;
    if (words.size() >= 2 && unindexed.name.find(phraseText) != std::string::npos) score += 6;
    found.push_back({score, entries[unindexed.position].date, unindexed.position, SearchableHistory::none});
  }

  // Best first, newest first among equals, then in the history's order.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.date != b.date) return a.date > b.date;
    return a.position < b.position;
  });

  hits.reserve(found.size());
  SnippetFinder snippets;
  for (const Found& item : found) {
    const HistoryEntry& historyEntry = entries[item.position];
    std::optional<std::string> excerpt;
    if (hits.size() < excerpts && item.slot != SearchableHistory::none && mentioned[item.slot] != 0)
      excerpt = snippets.find(words, entries_.at(historyEntry.path).text);
    hits.push_back(SearchHit{historyEntry, item.score, std::move(excerpt)});
  }
  return hits;
}

std::optional<std::string> CaptureSearchIndex::excerpt(std::string_view query, const std::string& path) const {
  auto found = slots_.find(path);
  if (found == slots_.end()) return std::nullopt;
  const std::vector<std::string> words = splitAtSpaces(normalize(query));
  const std::string folded = words_.foldedText(found->second);
  const bool mentioned = std::any_of(words.begin(), words.end(),
                                     [&](const std::string& word) { return folded.find(word) != std::string::npos; });
  if (!mentioned) return std::nullopt;
  return snippet(words, entries_.at(path).text);
}

Json CaptureSearchIndex::toJson() const {
  Json map = Json::object();
  for (const auto& [path, item] : entries_) map[path] = item.toJson();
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
