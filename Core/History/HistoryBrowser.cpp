#include "Core/History/HistoryBrowser.h"

#include <algorithm>
#include <unordered_map>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove::HistoryBrowser {

std::vector<const HistoryEntry*> listed(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                        std::string_view query, const CaptureSearchIndex* textIndex) {
  // Sorted by reference: a long history is usually newest first already.
  std::vector<const HistoryEntry*> order;
  order.reserve(entries.size());
  for (const HistoryEntry& entry : entries)
    if (includes(filter, entry.kind)) order.push_back(&entry);
  auto newer = [](const HistoryEntry* a, const HistoryEntry* b) {
    return a->date.secondsSince1970 > b->date.secondsSince1970;
  };
  if (!std::is_sorted(order.begin(), order.end(), newer)) std::stable_sort(order.begin(), order.end(), newer);
  if (CaptureSearchIndex::normalize(query).empty()) return order;

  // A fresh index over the listed entries only: the given name wins over the
  // stored smart name, and text comes only from the index handed in.
  std::vector<HistoryEntry> shown;
  shown.reserve(order.size());
  std::vector<SearchIndexEntry> list;
  list.reserve(order.size());
  std::unordered_map<Uuid, const HistoryEntry*> byID;
  for (const HistoryEntry* entry : order) {
    shown.push_back(*entry);
    byID.emplace(entry->id, entry);
    const std::optional<SearchIndexEntry> known = textIndex ? textIndex->entry(entry->path) : std::nullopt;
    std::optional<std::string> name = entry->name;
    if (!name && known) name = known->smartName;
    list.push_back(
        SearchIndexEntry::make(entry->path, known ? std::string_view(known->text) : std::string_view(), name));
  }
  CaptureSearchIndex fresh(list);
  std::vector<const HistoryEntry*> found;
  for (const SearchHit& hit : fresh.search(query, shown, 0))
    if (auto at = byID.find(hit.entry.id); at != byID.end()) found.push_back(at->second);
  return found;
}

std::vector<HistoryEntry> results(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                  std::string_view query, const CaptureSearchIndex* textIndex) {
  std::vector<HistoryEntry> out;
  for (const HistoryEntry* entry : listed(entries, filter, query, textIndex)) out.push_back(*entry);
  return out;
}

}  // namespace pictrove::HistoryBrowser
