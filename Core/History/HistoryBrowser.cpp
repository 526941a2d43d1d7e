#include "Core/History/HistoryBrowser.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove::HistoryBrowser {

namespace {

// Sorted by reference: a long history is usually newest first already.
std::vector<const HistoryEntry*> newestFirst(const std::vector<HistoryEntry>& entries, HistoryFilter filter) {
  std::vector<const HistoryEntry*> order;
  order.reserve(entries.size());
  for (const HistoryEntry& entry : entries)
    if (includes(filter, entry.kind)) order.push_back(&entry);
  auto newer = [](const HistoryEntry* a, const HistoryEntry* b) {
    return a->date.secondsSince1970 > b->date.secondsSince1970;
  };
  if (!std::is_sorted(order.begin(), order.end(), newer)) std::stable_sort(order.begin(), order.end(), newer);
  return order;
}

// Text comes only from the index handed in, and a given name wins over its
// smart name. The index answers for every entry it names as the history
// does; a fresh index is made only over those whose given name it doesn't
// hold, mostly none, rather than over every entry's text again. Hits of
// entries the filter leaves out are dropped by the caller.
std::vector<SearchHit> hitsFor(std::string_view query, const std::vector<HistoryEntry>& entries,
                               const StoredSearchIndex* textIndex, const StoredSearchIndex::Matched* searchable,
                               const PreparedHistorySearch::Renamed& renamed, bool everyOneRenamed) {
  std::vector<SearchHit> hits;
  if (textIndex && !everyOneRenamed)
    hits = (searchable ? textIndex->search(query, *searchable, 0) : textIndex->search(query, entries, 0))
               .value_or(std::vector<SearchHit>{});
  std::erase_if(hits, [&](const SearchHit& hit) { return renamed.ids.contains(hit.entry.id); });
  if (!renamed.entries.empty()) {
    std::vector<SearchHit> more = renamed.index.search(query, renamed.entries, 0);
    hits.insert(hits.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return hits;
}

}  // namespace

std::vector<const HistoryEntry*> listed(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                        std::string_view query, const StoredSearchIndex* textIndex,
                                        const PreparedHistorySearch* prepared) {
  const bool searching = !CaptureSearchIndex::normalize(query).empty();
  std::vector<SearchHit> hits;
  const bool ready = searching && textIndex && prepared && prepared->matches(*textIndex, entries);
  if (ready) {
    // Asked before the list is sorted: a query nothing matches reads no entry.
    const PreparedHistorySearch::Renamed& renamed = prepared->renamed();
    hits = hitsFor(query, entries, textIndex, &prepared->searchable(), renamed, renamed.entries.size() == entries.size());
    if (hits.empty()) return {};
  }
  std::vector<const HistoryEntry*> order = newestFirst(entries, filter);
  if (!searching) return order;
  if (!ready) {
    const PreparedHistorySearch::Renamed renamed = PreparedHistorySearch::renamedAmong(order, textIndex);
    hits = hitsFor(query, entries, textIndex, nullptr, renamed, renamed.entries.size() == order.size());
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
                                  std::string_view query, const StoredSearchIndex* textIndex,
                                  const PreparedHistorySearch* prepared) {
  std::vector<HistoryEntry> out;
  for (const HistoryEntry* entry : listed(entries, filter, query, textIndex, prepared)) out.push_back(*entry);
  return out;
}

}  // namespace pictrove::HistoryBrowser
