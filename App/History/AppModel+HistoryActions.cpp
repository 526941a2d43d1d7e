// The History window's ways in and the actions its tiles offer on one entry.
#include "App/AI/AIController.h"
#include "App/History/HistoryWindow.h"
#include "App/SendToAgent/SendToAgentController.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/FileManager.h"
#include "Core/History/HistoryRetention.h"
#include "Platform/Trash.h"

namespace pictrove {

void AppModel::showHistory() {
  if (!historyWindow_) historyWindow_ = std::make_unique<HistoryWindow>(*this);
  historyWindow_->bringForward();
  // Captures whose files have gone drop out once they are found, without
  // holding up the window with a look at every file of a long history.
  pruneHistoryInBackground();
}

std::optional<CaptureItem> AppModel::captureItem(const HistoryEntry& entry) const {
  auto found = file(entry);
  if (!found) return std::nullopt;
  CaptureItem item;
  item.id = Uuid::random();
  item.url = *found;
  item.kind = entry.kind;
  item.isSaved = true;
  item.pixelSize = Size{double(entry.pixelWidth), double(entry.pixelHeight)};
  item.scale = entry.kind == CaptureKind::screenshot ? scale(*found) : 1;
  return item;
}

void AppModel::copy(const HistoryEntry& entry) {
  if (auto item = captureItem(entry)) copy(*item);
  else pruneHistory();
}

void AppModel::pin(const HistoryEntry& entry) {
  if (auto item = captureItem(entry)) pin(*item);
  else pruneHistory();
}

void AppModel::send(const HistoryEntry& entry, const std::optional<Uuid>& destination) {
  auto found = file(entry);
  if (!found) {
    pruneHistory();
    return;
  }
  // The context noted for the capture belongs to its own path, also when
  // only History's copy is left.
  SendToAgentController& agents = sendToAgent();
  agents.send(*found, 0, entry.path, agents.redactionCanRun(), destination);
}

void AppModel::reveal(const HistoryEntry& entry) {
  auto found = file(entry);
  if (!found) {
    pruneHistory();
    return;
  }
  FileManager::reveal(*this, *found);
}

void AppModel::deleteFromHistory(const HistoryEntry& entry) {
  CaptureHistory next = *history_;
  if (!next.remove(entry.id)) return;
  setHistory(std::move(next));
  std::vector<std::string> files =
      HistoryRetention::deletableFiles({entry}, history_->entries, services_.paths.historyFolder());
  for (const std::string& path : files) {
    std::filesystem::path file = path;
    std::error_code ignored;
    trash().moveToTrash(file, ignored);
    std::filesystem::remove(std::filesystem::path(file).replace_extension("repro.json"), ignored);
  }
  saveHistory();
  ai().historyChanged();
}

}  // namespace pictrove
