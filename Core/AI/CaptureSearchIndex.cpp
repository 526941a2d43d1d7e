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

// Case and accents only: the excerpt search is not width-insensitive.
std::string foldedCaseAndMarks(std::string_view text) {
  return Unicode::withoutDiacritics(Unicode::caseFolded(text));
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

std::string nameText(const HistoryEntry& entry, const SearchIndexEntry* indexed) {
  std::string name = std::filesystem::path(entry.path).filename().stem().string();
  name += ' ';
  if (indexed != nullptr && indexed->smartName) name += *indexed->smartName;
  return CaptureSearchIndex::normalize(name);
}

}  // namespace

CaptureSearchIndex::CaptureSearchIndex(const std::vector<SearchIndexEntry>& list) {
  for (const auto& item : list) entries.insert_or_assign(item.path, item);
}

const SearchIndexEntry* CaptureSearchIndex::entry(const std::string& path) const {
  auto found = entries.find(path);
  return found == entries.end() ? nullptr : &found->second;
}

void CaptureSearchIndex::update(const SearchIndexEntry& incoming) {
  SearchIndexEntry stored = incoming;
  if (const SearchIndexEntry* old = entry(incoming.path)) {
    if (stored.text.empty()) stored.text = old->text;
    if (!stored.smartName) stored.smartName = old->smartName;
  }
  entries.insert_or_assign(incoming.path, std::move(stored));
}

void CaptureSearchIndex::move(const std::string& from, const std::string& to) {
  auto found = entries.find(from);
  if (found == entries.end()) return;
  SearchIndexEntry moved = std::move(found->second);
  entries.erase(found);
  moved.path = to;
  entries.insert_or_assign(to, std::move(moved));
}

void CaptureSearchIndex::prune(const std::set<std::string>& keeping) {
  std::erase_if(entries, [&](const auto& item) { return !keeping.contains(item.first); });
}

std::string CaptureSearchIndex::normalize(std::string_view text) {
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

std::optional<std::string> CaptureSearchIndex::snippet(const std::vector<std::string>& words, std::string_view text) {
  std::vector<std::string> pieces;
  for (auto& line : Whitespace::lines(text))
    if (!line.empty()) pieces.push_back(std::move(line));
  const std::string flat = Words::joined(pieces);
  const std::vector<std::string_view> characters = Unicode::graphemes(flat);

  // The folded text with the byte offset where each character's folding starts.
  std::string folded;
  std::vector<std::size_t> starts;
  starts.reserve(characters.size() + 1);
  for (std::string_view character : characters) {
    starts.push_back(folded.size());
    folded += foldedCaseAndMarks(character);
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

      const std::size_t windowBegin = begin > charactersBefore ? begin - charactersBefore : 0;
      const std::size_t windowEnd = std::min(characters.size(), end + charactersAfter);
      std::string window;
      for (std::size_t i = windowBegin; i < windowEnd; ++i) window += characters[i];
      std::string result = Whitespace::trimmedSpaces(window);
      if (windowBegin > 0) result = "\u2026" + result;
      if (windowEnd < characters.size()) result += "\u2026";
      return result;
    }
  }
  return std::nullopt;
}

std::vector<SearchHit> CaptureSearchIndex::search(std::string_view query,
                                                  const std::vector<HistoryEntry>& history) const {
  const std::vector<std::string> words = splitAtSpaces(normalize(query));
  std::vector<SearchHit> hits;
  if (words.empty()) {
    hits.reserve(history.size());
    for (const auto& item : history) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  const std::string phrase = Words::joined(words);

  for (const auto& item : history) {
    const SearchIndexEntry* indexed = entry(item.path);
    const std::string name = nameText(item, indexed);
    const std::string text = indexed != nullptr ? normalize(indexed->text) : std::string();

    int score = 0;
    bool everyWord = true;
    for (const auto& word : words) {
      const int nameScore = wordScore(name, word, 6, 3);
      const int textScore = wordScore(text, word, 2, 1);
      if (nameScore == 0 && textScore == 0) {
        everyWord = false;
        break;
      }
      score += nameScore + textScore;
    }
    if (!everyWord) continue;

    if (words.size() >= 2) {
      if (name.find(phrase) != std::string::npos) {
        score += 6;
      } else if (text.find(phrase) != std::string::npos) {
        score += 3;
      }
    }

    std::optional<std::string> excerpt;
    const bool wordInText = std::any_of(words.begin(), words.end(),
                                        [&](const std::string& word) { return text.find(word) != std::string::npos; });
    if (wordInText) excerpt = snippet(words, indexed->text);
    hits.push_back(SearchHit{item, score, std::move(excerpt)});
  }

  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.entry.date > b.entry.date;
  });
  return hits;
}

Json CaptureSearchIndex::toJson() const {
  Json map = Json::object();
  for (const auto& [path, item] : entries) map[path] = item.toJson();
  Json object = Json::object();
  object["entries"] = std::move(map);
  return object;
}

std::optional<CaptureSearchIndex> CaptureSearchIndex::fromJson(const Json& v) {
  const Json* map = json::member(v, "entries");
  if (map == nullptr || !map->is_object()) return std::nullopt;
  CaptureSearchIndex index;
  for (const auto& [path, value] : map->items()) {
    auto item = SearchIndexEntry::fromJson(value);
    if (!item) return std::nullopt;
    index.entries.insert_or_assign(path, std::move(*item));
  }
  return index;
}

}  // namespace pictrove
