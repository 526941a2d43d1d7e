#pragma once
// The History window's search made ready once for a history and the text
// index as they are: which entries the index holds and which carry a name
// of their own. Kept while neither changes, so that a word no capture holds
// is answered without reading every entry.
#include <memory>
#include <unordered_set>
#include <vector>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/StoredSearchIndex.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

class PreparedHistorySearch {
 public:
  // Entries with a given name the index doesn't hold as their smart name
  // are searched apart, each under the name it shows.
  struct Renamed {
    std::unordered_set<Uuid> ids;
    std::vector<HistoryEntry> entries;
    CaptureSearchIndex index;
  };
  // Among `entries`, with the text and smart names of `textIndex`; without
  // one, every entry under its given name or none.
  // Their texts are read from the index, which tells when it couldn't.
  static Renamed renamedAmong(const std::vector<const HistoryEntry*>& entries, const StoredSearchIndex* textIndex);

  // Valid until `textIndex` or the history changes.
  PreparedHistorySearch(const StoredSearchIndex& textIndex, std::shared_ptr<const std::vector<HistoryEntry>> entries);

  // Whether it was made for these very entries and the index as it is now.
  bool matches(const StoredSearchIndex& textIndex, const std::vector<HistoryEntry>& entries) const;

  const StoredSearchIndex::Matched& searchable() const { return searchable_; }
  const Renamed& renamed() const { return renamed_; }

 private:
  std::shared_ptr<const std::vector<HistoryEntry>> entries_;
  StoredSearchIndex::Matched searchable_;
  Renamed renamed_;
};

}  // namespace pictrove
