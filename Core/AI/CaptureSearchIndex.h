#pragma once
// Finds captures by the words of their file names, their smart names and the
// text read from them. A plain value: no threads, no clock, no files.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/SearchHit.h"
#include "Core/AI/SearchIndexEntry.h"
#include "Core/History/HistoryEntry.h"
#include "Core/Base/Json.h"

namespace pictrove {

class CaptureSearchIndex {
 public:
  // Characters of recognised text kept per capture.
  static constexpr std::size_t textLimit = 4000;

  // Keyed by the capture file's path.
  std::map<std::string, SearchIndexEntry> entries;

  CaptureSearchIndex() = default;
  // Each entry under its own path; of two with the same path the later wins.
  explicit CaptureSearchIndex(const std::vector<SearchIndexEntry>& list);

  const SearchIndexEntry* entry(const std::string& path) const;

  // Inserts or refreshes: an empty text keeps the stored text, no smart name
  // keeps the stored name.
  void update(const SearchIndexEntry& entry);
  // Re-keys the entry of a file that moved, replacing one already at `to`.
  void move(const std::string& from, const std::string& to);
  void prune(const std::set<std::string>& keeping);
  void clear() { entries.clear(); }

  // Hits for `query` among `history`, best first, newest first among equals.
  // A query without letters or numbers matches every entry with score 0.
  std::vector<SearchHit> search(std::string_view query, const std::vector<HistoryEntry>& history) const;

  // Folded (case, diacritics, width) words of letters and numbers joined by
  // single spaces.
  static std::string normalize(std::string_view text);

  // About 30 characters before the first query word found in `text` (case
  // and accents ignored, line breaks read as spaces) and 50 after it, with
  // "…" where the text goes on.
  static std::optional<std::string> snippet(const std::vector<std::string>& words, std::string_view text);

  friend bool operator==(const CaptureSearchIndex&, const CaptureSearchIndex&) = default;

  Json toJson() const;
  // Strict: "entries" must be an object of entries; one bad entry fails the
  // whole index. Keys are kept as stored.
  static std::optional<CaptureSearchIndex> fromJson(const Json& v);
};

}  // namespace pictrove
