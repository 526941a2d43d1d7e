#include "Core/AI/SearchableHistory.h"

#include <filesystem>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove {

SearchableHistory::SearchableHistory(const CaptureSearchIndex& index, std::vector<HistoryEntry> entries)
    : entries_(std::move(entries)), index_(&index), revision_(index.revision()) {
  firstAt_.assign(index.words_.slotCount(), none);
  nextAt_.assign(entries_.size(), none);
  for (std::uint32_t position = 0; position < entries_.size(); ++position) {
    const std::string& path = entries_[position].path;
    if (auto found = index.slots_.find(path); found != index.slots_.end()) {
      nextAt_[position] = firstAt_[found->second];
      firstAt_[found->second] = position;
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
