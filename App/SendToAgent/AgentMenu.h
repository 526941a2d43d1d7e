#pragma once
// The tray menu's items for the latest capture: "Send Last Capture to Agent"
// with a submenu of the destinations, and "Ask AI about Last Capture…".
#include <functional>

#include "Core/Base/Uuid.h"

class QMenu;
class QWidget;

namespace pictrove {

class AppModel;

namespace AgentMenu {

// Adds nothing when the history is empty or its newest capture is a
// recording; the send item needs a send action on, Ask AI its switch, its
// action and an engine.
void addItems(QMenu& menu, AppModel& model);

// One item per destination, the default one in bold, then "Edit Destinations…".
QMenu* destinationsMenu(AppModel& model, std::function<void(const Uuid&)> send, QWidget* parent);

}  // namespace AgentMenu
}  // namespace pictrove
