// Before-and-after pairs from the capture history.
#include "App/Pairs/PairSession.h"
#include "App/Pairs/PairWindow.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppModel.h"
#include "Core/Pairs/PairPicker.h"

namespace pictrove {

// Pruning comes before the search, so an entry it drops from the history can't become half of the
// pair.
void AppModel::pairLastBeforeAndAfter() {
  historyService_->pruneHistory();
  auto labelOf = [this](const HistoryEntry& entry) { return captureLabel(entry); };
  std::optional<PairPicker::Pair> pair = PairPicker::lastPair(history().entries, labelOf);
  if (!pair) {
    AgentToast::show(tr("Take two screenshots first, then pair them."), QStringLiteral("rectangle.split.2x1"), 3.5);
    return;
  }
  showPair(pair->before, pair->after);
}

// The two may come in either order; ordered() sorts them with the help of their labels.
void AppModel::pair(const HistoryEntry& first, const HistoryEntry& second) {
  auto labelOf = [this](const HistoryEntry& entry) { return captureLabel(entry); };
  PairPicker::Pair ordered = PairPicker::ordered(first, second, labelOf);
  showPair(ordered.before, ordered.after);
}

void AppModel::showPair(const HistoryEntry& before, const HistoryEntry& after) {
  // Both ways of choosing a pair end here, so this one check covers them. With pairs off nothing
  // is shown, not even a toast.
  if (!preferences().beforeAfterPairs) return;
  // With an error_code the check doesn't throw: a path that can't be examined counts as missing.
  auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
  };
  std::optional<std::filesystem::path> beforeFile = before.existingURL(exists);
  std::optional<std::filesystem::path> afterFile = after.existingURL(exists);
  std::unique_ptr<PairSession> session =
      beforeFile && afterFile ? PairSession::make(*beforeFile, *afterFile, *this) : nullptr;
  if (!session) {
    AgentToast::show(tr("One of the two captures isn't there anymore."), QStringLiteral("exclamationmark.triangle"), 3.5);
    return;
  }
  PairWindow::show(std::move(session));
}

}  // namespace pictrove
