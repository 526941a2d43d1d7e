#include "Core/AI/CaptureSearchIndex.h"

#include <algorithm>
#include <filesystem>

#include "Core/Base/StrictJson.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"
#include "Core/Base/Words.h"

namespace pictrove {

namespace {

constexpr std::size_t charactersBefore = 30;
constexpr std::size_t charactersAfter = 50;

using Slot = SearchWordIndex::Slot;

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiLetterOrNumber(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Case and accents only: the excerpt search is not width-insensitive.
std::string foldedCaseAndMarks(std::string_view character) {
  return Unicode::withoutDiacritics(Unicode::caseFolded(character));
}

// The text's lines, split at every line break, empty ones dropped, joined
// with single spaces.
std::string flattened(std::string_view text) {
  if (!Unicode::isValidUtf8(text)) {
    std::vector<std::string> pieces;
    for (auto& line : Whitespace::lines(text))
      if (!line.empty()) pieces.push_back(std::move(line));
    return Words::joined(pieces);
  }
  std::string flat;
  flat.reserve(text.size());
  bool apart = false;
  for (std::size_t i = 0; i < text.size();) {
    // LF, VT, FF, CR; NEL; line and paragraph separators.
    std::size_t lineBreak = 0;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x0A && byte <= 0x0D) {
      lineBreak = 1;
    } else if (text.substr(i, 2) == "\xC2\x85") {
      lineBreak = 2;
    } else if (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029") {
      lineBreak = 3;
    }
    if (lineBreak > 0) {
      apart = !flat.empty();
      i += lineBreak;
      continue;
    }
    if (apart) flat += ' ';
    apart = false;
    flat += text[i++];
  }
  return flat;
}

// The characters of `text`. Between two ASCII bytes there is always a
// character boundary, so only the stretches around other bytes need the
// full rules.
std::vector<std::string_view> charactersOf(std::string_view text) {
  std::vector<std::string_view> characters;
  characters.reserve(text.size());
  auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) < 0x80; };
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = begin + 1;
    while (end < text.size() && !(ascii(end - 1) && ascii(end))) ++end;
    if (end - begin == 1) {
      characters.push_back(text.substr(begin, 1));
    } else {
      for (std::string_view character : Unicode::graphemes(text.substr(begin, end - begin)))
        characters.push_back(character);
    }
    begin = end;
  }
  return characters;
}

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

// The excerpt window around characters [begin, end) of `characters`.
template <typename Characters>
std::string window(const Characters& characters, std::size_t begin, std::size_t end) {
  const std::size_t windowBegin = begin > charactersBefore ? begin - charactersBefore : 0;
  const std::size_t windowEnd = std::min<std::size_t>(characters.size(), end + charactersAfter);
  std::string text;
  for (std::size_t i = windowBegin; i < windowEnd; ++i) text += characters[i];
  std::string result = Whitespace::trimmedSpaces(text);
  if (windowBegin > 0) result = "\u2026" + result;
  if (windowEnd < characters.size()) result += "\u2026";
  return result;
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
  const std::string flat = flattened(text);
  if (isAscii(flat)) {
    // Every byte is a character of its own: line breaks, the only ASCII pair
    // that forms one, are gone.
    std::string folded = flat;
    for (char& c : folded) c = asciiLower(c);
    for (const std::string& word : words) {
      if (word.empty()) continue;
      const std::size_t position = folded.find(word);
      if (position == std::string::npos) continue;
      return window(flat, position, position + word.size());
    }
    return std::nullopt;
  }

  const std::vector<std::string_view> characters = charactersOf(flat);
  // The folded text with the byte offset where each character's folding starts.
  std::string folded;
  folded.reserve(flat.size());
  std::vector<std::size_t> starts;
  starts.reserve(characters.size() + 1);
  std::vector<std::pair<std::string_view, std::string>> foldings;
  for (std::string_view character : characters) {
    starts.push_back(folded.size());
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
      folded += asciiLower(character[0]);
      continue;
    }
    // A text repeats its few accented letters: each is folded once.
    auto known = std::find_if(foldings.begin(), foldings.end(), [&](const auto& f) { return f.first == character; });
    if (known == foldings.end()) known = foldings.insert(foldings.end(), {character, foldedCaseAndMarks(character)});
    folded += known->second;
  }
  starts.push_back(folded.size());

  for (const std::string& word : words) {
    if (word.empty()) continue;
    for (std::size_t position = folded.find(word); position != std::string::npos;
         position = folded.find(word, position + 1)) {
      // Only occurrences that begin on a character count.
      auto first = std::lower_bound(starts.begin(), starts.end() - 1, position);
      if (first == starts.end() - 1 || *first != position) continue;
      const std::size_t begin = static_cast<std::size_t>(first - starts.begin());
      // The character holding the occurrence's last byte ends it.
      auto last = std::upper_bound(starts.begin(), starts.end(), position + word.size() - 1);
      const std::size_t end = static_cast<std::size_t>(last - starts.begin());
      return window(characters, begin, end);
    }
  }
  return std::nullopt;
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
  for (const Found& item : found) {
    const HistoryEntry& historyEntry = entries[item.position];
    std::optional<std::string> excerpt;
    if (hits.size() < excerpts && item.slot != SearchableHistory::none && mentioned[item.slot] != 0)
      excerpt = snippet(words, entries_.at(historyEntry.path).text);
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
