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
    if (const auto slot = index.slots_.find(path); slot != SlotsByPath::none) {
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
