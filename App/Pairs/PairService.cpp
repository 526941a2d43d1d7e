/*
 * Turns two history entries into a shown pair window. The pair is either the last one PairPicker
 * finds or two given captures put in order, and both ways meet in showPair(), which checks the
 * setting, finds the files, makes the session and hands it to the window. Whatever stops this is
 * told in a toast, except pairs being switched off.
 */
#include "App/Pairs/PairService.h"

#include <QCoreApplication>

#include "App/Pairs/PairSession.h"
#include "App/Pairs/PairWindow.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppState.h"
#include "Core/Pairs/PairPicker.h"

namespace pictrove {

namespace {

// The class is no QObject, so the translation context is named by hand and has to match the one in
// the translation files.
QString tr(const char* text) { return QCoreApplication::translate("PairService", text); }

}  // namespace

PairService::PairService(AppState& state, AppPaths paths, HistoryService& history, ClipboardWriter& clipboard,
                         AgentToast& toast, Hooks hooks)
    : state_(state),
      paths_(std::move(paths)),
      history_(history),
      clipboard_(clipboard),
      toast_(toast),
      hooks_(std::move(hooks)) {}

void PairService::pairLastBeforeAndAfter() {
  history_.pruneHistory();
  std::optional<PairPicker::Pair> pair = PairPicker::lastPair(history_.history().entries, hooks_.label);
  if (!pair) {
    toast_.show(tr("Take two screenshots first, then pair them."), QStringLiteral("rectangle.split.2x1"), 3.5);
    return;
  }
  showPair(pair->before, pair->after);
}

void PairService::pair(const HistoryEntry& first, const HistoryEntry& second) {
  PairPicker::Pair ordered = PairPicker::ordered(first, second, hooks_.label);
  showPair(ordered.before, ordered.after);
}

void PairService::showPair(const HistoryEntry& before, const HistoryEntry& after) {
  if (!state_.preferences().beforeAfterPairs) return;
  auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
  };
  std::optional<std::filesystem::path> beforeFile = before.existingURL(exists);
  std::optional<std::filesystem::path> afterFile = after.existingURL(exists);
  // make() is called only when both files were found, and gives nothing itself when an image
  // doesn't load. One toast answers both cases.
  std::unique_ptr<PairSession> session =
      beforeFile && afterFile ? PairSession::make(*beforeFile, *afterFile, *this) : nullptr;
  if (!session) {
    toast_.show(tr("One of the two captures isn't there anymore."), QStringLiteral("exclamationmark.triangle"), 3.5);
    return;
  }
  PairWindow::show(std::move(session));
}

}  // namespace pictrove
