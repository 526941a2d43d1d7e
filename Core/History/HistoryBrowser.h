#pragma once
#include <string_view>
#include <vector>

#include "Core/History/HistoryEntry.h"
#include "Core/History/HistoryFilter.h"
#include "Core/History/PreparedHistorySearch.h"

namespace pictrove {

// The History window's list: the entries of the kinds the filter admits,
// newest first; for a query with words in it, only those that match every
// word, best first. Without a text index only names are searched.
namespace HistoryBrowser {

// The list as pointers into `entries`, valid while `entries` is: a long
// history is listed without copying it. `prepared` is used only when it was
// made for these entries and the index as it is now. The index reads its
// lookup: when it couldn't (`damaged`), the list is not to be used.
std::vector<const HistoryEntry*> listed(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                        std::string_view query, const StoredSearchIndex* textIndex,
                                        const PreparedHistorySearch* prepared = nullptr);

std::vector<HistoryEntry> results(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                  std::string_view query, const StoredSearchIndex* textIndex,
                                  const PreparedHistorySearch* prepared = nullptr);

}  // namespace HistoryBrowser

}  // namespace pictrove
