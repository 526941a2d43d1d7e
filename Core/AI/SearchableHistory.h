#pragma once
// A capture history matched up with a search index once: which index entry
// each history entry has, and the folded file names of those without one. A
// search field searches the same history at every keystroke; with this it
// reads only the entries that match.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/History/HistoryEntry.h"

namespace pictrove {

class CaptureSearchIndex;

class SearchableHistory {
 public:
  // Valid until `index` changes; the index matches a stale one again.
  SearchableHistory(const CaptureSearchIndex& index, std::vector<HistoryEntry> entries);
  // Shares a history that does not change.
  SearchableHistory(const CaptureSearchIndex& index, std::shared_ptr<const std::vector<HistoryEntry>> entries);

  const std::vector<HistoryEntry>& entries() const { return *entries_; }
  bool matches(const CaptureSearchIndex& index) const;

 private:
  friend class CaptureSearchIndex;
  static constexpr std::uint32_t none = UINT32_MAX;

  struct Unindexed {
    std::uint32_t position;
    std::string name;  // folded
  };

  std::shared_ptr<const std::vector<HistoryEntry>> entries_;
  // By index slot: the first history position with it; by position: the next.
  std::vector<std::uint32_t> firstAt_;
  std::vector<std::uint32_t> nextAt_;
  std::vector<Unindexed> unindexed_;
  const CaptureSearchIndex* index_ = nullptr;
  std::uint64_t revision_ = 0;
};

}  // namespace pictrove
