#include "Core/History/HistoryBrowser.h"

#include <algorithm>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove::HistoryBrowser {

std::vector<HistoryEntry> results(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                  std::string_view query, const CaptureSearchIndex* textIndex) {
  // Sorted by reference, then copied once: entries are large and a long
  // history is usually newest first already.
  std::vector<const HistoryEntry*> order;
  order.reserve(entries.size());
  for (const HistoryEntry& entry : entries)
    if (includes(filter, entry.kind)) order.push_back(&entry);
  auto newer = [](const HistoryEntry* a, const HistoryEntry* b) {
    return a->date.secondsSince1970 > b->date.secondsSince1970;
  };
  if (!std::is_sorted(order.begin(), order.end(), newer)) std::stable_sort(order.begin(), order.end(), newer);
  std::vector<HistoryEntry> shown;
  shown.reserve(order.size());
  for (const HistoryEntry* entry : order) shown.push_back(*entry);
  if (CaptureSearchIndex::normalize(query).empty()) return shown;

  // A fresh index over the listed entries only: the given name wins over the
  // stored smart name, and text comes only from the index handed in.
  std::vector<SearchIndexEntry> list;
  list.reserve(shown.size());
  for (const HistoryEntry& entry : shown) {
    const SearchIndexEntry* known = textIndex ? textIndex->entry(entry.path) : nullptr;
    std::optional<std::string> name = entry.name;
    if (!name && known) name = known->smartName;
    list.push_back(SearchIndexEntry::make(entry.path, known ? std::string_view(known->text) : std::string_view(), name));
  }
  CaptureSearchIndex fresh(list);
  std::vector<HistoryEntry> found;
  for (SearchHit& hit : fresh.search(query, shown, 0)) found.push_back(std::move(hit.entry));
  return found;
}

}  // namespace pictrove::HistoryBrowser
