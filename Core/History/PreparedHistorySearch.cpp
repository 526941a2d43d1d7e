/*
 * Splits a history into the entries searched through the text index and those whose given name
 * differs from the indexed one. The constructor fills both halves once, and matches then tells
 * whether they still apply, so it has to be asked before an instance is reused.
 */
#include "Core/History/PreparedHistorySearch.h"

namespace pictrove {

PreparedHistorySearch::Renamed PreparedHistorySearch::renamedAmong(const std::vector<const HistoryEntry*>& entries,
                                                                   const StoredSearchIndex* textIndex) {
  Renamed renamed;
  std::vector<SearchIndexEntry> list;
  for (const HistoryEntry* entry : entries) {
    if (textIndex && !entry->name) continue;
    const std::optional<std::string> smartName = textIndex ? textIndex->smartName(entry->path) : std::nullopt;
    // A given name with no smart name in the index counts as renamed too, since a value never
    // equals nullopt.
    if (textIndex && entry->name == smartName) continue;
    renamed.ids.insert(entry->id);
    renamed.entries.push_back(*entry);
    const std::optional<SearchIndexEntry> known = textIndex ? textIndex->entry(entry->path) : std::nullopt;
    list.push_back(SearchIndexEntry::make(entry->path, known ? std::string_view(known->text) : std::string_view(),
                                          entry->name ? entry->name : smartName));
  }
  if (!list.empty()) renamed.index = CaptureSearchIndex(list);
  return renamed;
}

namespace {

std::vector<const HistoryEntry*> everyOne(const std::vector<HistoryEntry>& entries) {
  std::vector<const HistoryEntry*> all;
  all.reserve(entries.size());
  for (const HistoryEntry& entry : entries) all.push_back(&entry);
  return all;
}

}  // namespace

// Relies on the fields' declaration order: entries_ copies the pointer before the parameter is
// moved from, and renamed_ reads through entries_.
PreparedHistorySearch::PreparedHistorySearch(const StoredSearchIndex& textIndex,
                                             std::shared_ptr<const std::vector<HistoryEntry>> entries)
    : entries_(entries),
      searchable_(textIndex.matched(std::move(entries))),
      renamed_(renamedAmong(everyOne(*entries_), &textIndex)) {}

bool PreparedHistorySearch::matches(const StoredSearchIndex& textIndex,
                                    const std::vector<HistoryEntry>& entries) const {
  // Compares addresses, not contents, so an equal copy of the history doesn't match. The shared
  // pointer held here keeps that address from being reused.
  return entries_.get() == &entries && searchable_.fits(textIndex, &entries);
}

}  // namespace pictrove
