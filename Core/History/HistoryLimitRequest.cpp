/*
 * Decides whether a new limit needs a question first, counts what it would remove, and writes it
 * to the preferences as a separate step.
 */
#include "Core/History/HistoryLimitRequest.h"

#include <algorithm>

#include "Core/Settings/CapturePreferences.h"

namespace pictrove {

HistoryLimitRequest HistoryLimitRequest::make(std::int64_t requested, bool leavingUnlimited,
                                              const CapturePreferences& preferences, std::size_t entryCount) {
  std::int64_t n = std::max<std::int64_t>(requested, 1);
  // With 50 stored and 45 captures held, a request for 40 asks; with 30 held it doesn't, since
  // nothing would go.
  bool mayDelete = leavingUnlimited || preferences.historyUnlimited || n < preferences.historyLimit;
  return {n, mayDelete && n < static_cast<std::int64_t>(entryCount)};
}

std::int64_t HistoryLimitRequest::removedBy(std::int64_t limit, std::size_t entryCount) {
  return std::max<std::int64_t>(static_cast<std::int64_t>(entryCount) - limit, 0);
}

void HistoryLimitRequest::store(std::int64_t limit, CapturePreferences& preferences) {
  preferences.historyLimit = std::max<std::int64_t>(limit, 1);
  preferences.historyUnlimited = false;
}

}  // namespace pictrove
