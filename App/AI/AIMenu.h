#pragma once
// The AI items of the tray menu, about the latest capture: shown while the
// AI switch and the action's own switch are both on, whatever can run right
// now; the work reports its own problems.
#include <functional>
#include <vector>

#include <QString>

#include "Core/Actions/ActionID.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

struct CaptureHistory;
struct CapturePreferences;
struct PaletteTarget;

namespace AIMenu {

struct Item {
  QString title;
  QString symbol;
  ActionID action;
  // The history entry the item acts on, as it was when the menu was built.
  std::optional<HistoryEntry> entry;
};

std::vector<Item> items(const CapturePreferences& preferences, const CaptureHistory& history);

// Runs the item's action through `run`, the action runner.
void choose(const Item& item, const std::function<void(const ActionID&, const PaletteTarget&)>& run);

}  // namespace AIMenu

}  // namespace pictrove
