#pragma once
// The tray menu's items for the latest capture: "Send Last Capture to Agent"
// with a submenu of the destinations. Ask AI's item joins them once Ask AI
// exists.
#include <functional>

#include "Core/Base/Uuid.h"

class QMenu;
class QWidget;

namespace pictrove {

class AppModel;

namespace AgentMenu {

// Adds nothing when the history is empty, its newest capture is a recording
// or both send actions are off.
void addItems(QMenu& menu, AppModel& model);

// One item per destination, the default one in bold, then "Edit Destinations…".
QMenu* destinationsMenu(AppModel& model, std::function<void(const Uuid&)> send, QWidget* parent);

}  // namespace AgentMenu
}  // namespace pictrove
