#include "Core/History/HistoryBrowser.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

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

  // Text comes only from the index handed in, and a given name wins over
  // its smart name. The index answers for every entry it names as the
  // history does; a fresh index is made only over those whose given name it
  // doesn't hold, mostly none, rather than over every entry's text again.
  std::unordered_set<Uuid> renamedIDs;
  std::vector<HistoryEntry> renamed;
  std::vector<SearchIndexEntry> renamedList;
  for (const HistoryEntry* entry : order) {
    if (textIndex && !entry->name) continue;
    const std::optional<std::string> smartName = textIndex ? textIndex->smartName(entry->path) : std::nullopt;
    if (textIndex && entry->name == smartName) continue;
    renamedIDs.insert(entry->id);
    renamed.push_back(*entry);
    const std::optional<SearchIndexEntry> known = textIndex ? textIndex->entry(entry->path) : std::nullopt;
    renamedList.push_back(SearchIndexEntry::make(entry->path, known ? std::string_view(known->text) : std::string_view(),
                                                 entry->name ? entry->name : smartName));
  }
  std::vector<SearchHit> hits;
  // Over the history as given, without copying it; what the filter leaves
  // out and the renamed entries' hits are dropped below.
  if (textIndex && renamed.size() < order.size()) hits = textIndex->search(query, entries, 0);
  std::erase_if(hits, [&](const SearchHit& hit) { return renamedIDs.contains(hit.entry.id); });
  if (!renamed.empty()) {
    std::vector<SearchHit> more = CaptureSearchIndex(renamedList).search(query, renamed, 0);
    hits.insert(hits.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  if (hits.empty()) return {};
  std::unordered_map<Uuid, std::size_t> placeOf;
  placeOf.reserve(order.size());
  for (std::size_t place = 0; place < order.size(); ++place) placeOf.emplace(order[place]->id, place);
  // Best first, newest first among equals, then in the list's order, as one
  // search over them all would give.
  struct Found {
    int score;
    double date;
    std::size_t place;
  };
  std::vector<Found> found;
  found.reserve(hits.size());
  for (const SearchHit& hit : hits)
    if (auto at = placeOf.find(hit.entry.id); at != placeOf.end())
      found.push_back({hit.score, hit.entry.date.secondsSince1970, at->second});
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.date != b.date) return a.date > b.date;
    return a.place < b.place;
  });
  std::vector<const HistoryEntry*> listed;
  listed.reserve(found.size());
  for (const Found& item : found) listed.push_back(order[item.place]);
  return listed;
}

std::vector<HistoryEntry> results(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                  std::string_view query, const CaptureSearchIndex* textIndex) {
  std::vector<HistoryEntry> out;
  for (const HistoryEntry* entry : listed(entries, filter, query, textIndex)) out.push_back(*entry);
  return out;
}

}  // namespace pictrove::HistoryBrowser
