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

class AppModel;

namespace AIMenu {

struct Item {
  QString title;
  QString symbol;
  ActionID action;
  // The history entry the item acts on, as it was when the menu was built.
  std::optional<HistoryEntry> entry;
};

std::vector<Item> items(AppModel& model);

// Runs the item's action through the action runner.
void choose(const Item& item, AppModel& model);

}  // namespace AIMenu

}  // namespace pictrove
