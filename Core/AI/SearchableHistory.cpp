/*
 * Links history positions to index slots in one pass, as chains threaded through two arrays, and
 * folds the file names of paths the index lacks; the index address and revision kept at
 * construction later tell whether the links still hold.
 */
#include "Core/AI/SearchableHistory.h"

#include <filesystem>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove {

SearchableHistory::SearchableHistory(const CaptureSearchIndex& index, std::vector<HistoryEntry> entries)
    : SearchableHistory(index, std::make_shared<const std::vector<HistoryEntry>>(std::move(entries))) {}

SearchableHistory::SearchableHistory(const CaptureSearchIndex& index,
                                     std::shared_ptr<const std::vector<HistoryEntry>> entries)
    : entries_(std::move(entries)), index_(&index), revision_(index.revision()) {
  // Read through the member, as the parameter has been moved from and is null.
  const std::vector<HistoryEntry>& history = *entries_;
  firstAt_.assign(index.words_.slotCount(), none);
  nextAt_.assign(history.size(), none);
  for (std::uint32_t position = 0; position < history.size(); ++position) {
    const std::string& path = history[position].path;
    if (const auto slot = index.slots_.find(path); slot != SlotsByPath::none) {
      // A repeated path goes in at the head: positions 2 and 5 in one slot chain as 5, 2, none.
      nextAt_[position] = firstAt_[slot];
      firstAt_[slot] = position;
      continue;
    }
    std::string name = std::filesystem::path(path).filename().stem().string() + ' ';
    unindexed_.push_back({position, CaptureSearchIndex::normalize(name)});
  }
}

bool SearchableHistory::matches(const CaptureSearchIndex& index) const {
  return index_ == &index && revision_ == index.revision();
}

}  // namespace pictrove
