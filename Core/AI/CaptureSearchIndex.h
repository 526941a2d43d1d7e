#pragma once
// Finds captures by the words of their file names, their smart names and the
// text read from them. A plain value: no threads, no clock, no files. Each
// entry's text and name are folded once, when the entry comes in, and kept in
// memory as words that lead to the entries holding them.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/AI/IndexedCapture.h"
#include "Core/AI/SearchHit.h"
#include "Core/AI/SearchIndexEntry.h"
#include "Core/AI/SearchScoring.h"
#include "Core/Base/ByteArena.h"
#include "Core/AI/SearchWordIndex.h"
#include "Core/AI/SearchableHistory.h"
#include "Core/AI/SlotsByPath.h"
#include "Core/History/HistoryEntry.h"
#include "Core/Base/Json.h"

namespace pictrove {

class CaptureSearchIndex {
 public:
  // Characters of recognised text kept per capture.
  static constexpr std::size_t textLimit = 4000;
  static constexpr std::size_t everyHit = std::numeric_limits<std::size_t>::max();

  CaptureSearchIndex() = default;
  CaptureSearchIndex(const CaptureSearchIndex& other);
  CaptureSearchIndex(CaptureSearchIndex&& other) noexcept = default;
  // An index given a new value counts as changed, so that what was matched
  // up with the old one is matched again.
  CaptureSearchIndex& operator=(const CaptureSearchIndex& other);
  CaptureSearchIndex& operator=(CaptureSearchIndex&& other) noexcept;
  // Each entry under its own path; of two with the same path the later wins.
  explicit CaptureSearchIndex(const std::vector<SearchIndexEntry>& list);
  // Entries under the keys given, as a stored file holds them.
  explicit CaptureSearchIndex(const std::map<std::string, SearchIndexEntry>& entries);
  // The same, their texts laid down in `texts` already.
  CaptureSearchIndex(ByteArena texts, std::map<std::string, IndexedCapture> entries);
  // Keyed by the capture file's path; made afresh on each call.
  std::map<std::string, SearchIndexEntry> entries() const;
  std::optional<SearchIndexEntry> entry(const std::string& path) const;
  bool holds(const std::string& path) const { return entries_.contains(path); }
  // The smart name of the capture at `path`, none when it has none or isn't held.
  std::optional<std::string> smartName(const std::string& path) const;

  // Inserts or refreshes: an empty text keeps the stored text, no smart name
  // keeps the stored name.
  void update(const SearchIndexEntry& entry);
  // Re-keys the entry of a file that moved, replacing one already at `to`.
  void move(const std::string& from, const std::string& to);
  void prune(const std::set<std::string>& keeping);
  void clear();
  // Counts every change, so a `SearchableHistory` knows when it is stale.
  std::uint64_t revision() const { return revision_; }

  // Hits for `query` among `history`, best first, newest first among equals.
  // A query without letters or numbers matches every entry with score 0.
  // Only the first `excerpts` hits get their snippet.
  std::vector<SearchHit> search(std::string_view query, const std::vector<HistoryEntry>& history,
                                std::size_t excerpts = everyHit) const;
  // The same over a history matched up with this index beforehand, so a
  // search touches only the entries that match. A stale one is matched again.
  std::vector<SearchHit> search(std::string_view query, const SearchableHistory& history,
                                std::size_t excerpts = everyHit) const;
  // The snippet `search` gives a hit on `path` for `query`, for hits whose
  // snippet was left out.
  std::optional<std::string> excerpt(std::string_view query, const std::string& path) const;
  // For an answer that hides sensitive info: the snippet cut from the text of
  // the capture at `path` with every sensitive finding hidden first (a
  // snippet cut first can end inside a key, too short to be known as one);
  // none when the query's words stand only in what is hidden.
  std::optional<std::string> hiddenExcerpt(std::string_view query, const std::string& path) const;
  // Whether one of the query's words stands in `name` (a file or smart name).
  static bool namesWord(std::string_view query, std::string_view name);

  // Folded (case, diacritics, width) words of letters and numbers joined by
  // single spaces.
  static std::string normalize(std::string_view text);

  // About 30 characters before the first query word found in `text` (case
  // and accents ignored, line breaks read as spaces) and 50 after it, with
  // "…" where the text goes on.
  static std::optional<std::string> snippet(const std::vector<std::string>& words, std::string_view text);

  friend bool operator==(const CaptureSearchIndex& a, const CaptureSearchIndex& b);

  Json toJson() const;
  // Strict: "entries" must be an object of entries; one bad entry fails the
  // whole index. Keys are kept as stored.
  static std::optional<CaptureSearchIndex> fromJson(const Json& v);

 private:
  friend class SearchableHistory;

  // A hit before it is made; its source is its slot (`byName` for one
  // found by its file name alone).
  using Found = SearchScoring::Found;
  static constexpr SearchWordIndex::Slot byName = SearchWordIndex::none;

  // What folding keeps while many entries come in at once: the foldings of
  // runs of text beyond ASCII met so far (accented words repeat a lot) and
  // the scratch of the ASCII runs.
  struct Foldings;

  static std::string normalize(std::string_view text, Foldings* foldings);
  // Stores `entry` under `path` (replacing what is there) with its folded words.
  void put(const std::string& path, const SearchIndexEntry& entry);
  void drop(const std::string& path);
  SearchWordIndex::Slot addWords(const std::string& path, const IndexedCapture& item, Foldings* foldings,
                                 bool deferring);
  SearchIndexEntry made(const std::string& key, const IndexedCapture& item) const;
  static const std::string& pathOf(const std::string& key, const IndexedCapture& item) {
    return item.pathIsKey ? key : item.path;
  }
  // Holds the paths that are their entries' keys only once.
  static void shareKeys(std::map<std::string, IndexedCapture>& entries);
  // After a change: the word lists are written again once they are worn.
  void tidy();
  // Points the slots at this index's own entries, which hold the same as
  // `other`'s.
  void link(const CaptureSearchIndex& other);

  std::map<std::string, IndexedCapture> entries_;
  ByteArena texts_;
  // The slots by the paths that entries_ holds, and its entries by slot.
  SlotsByPath slots_;
  SearchWordIndex words_;
  std::uint64_t revision_ = 0;
};

}  // namespace pictrove
