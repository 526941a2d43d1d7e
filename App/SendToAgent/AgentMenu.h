#pragma once
// The tray menu's items for the latest capture: "Send Last Capture to Agent"
// with a submenu of the destinations, and "Ask AI about Last Capture…".
#include <functional>

#include "App/Settings/SettingsTab.h"
#include "Core/Base/Uuid.h"

class QMenu;
class QWidget;

namespace pictrove {

class AIController;
class AppState;
class HistoryService;
class SendToAgentService;
struct AgentPreferences;

namespace AgentMenu {

// What the items read and call.
struct Uses {
  const AppState& state;
  // The latest capture.
  const HistoryService& history;
  SendToAgentService& sendToAgent;
  // Ask AI's engine and window.
  AIController& ai;
  // Opens the Settings window at a tab.
  std::function<void(SettingsTab)> showSettings;
};

// Adds nothing when the history is empty or its newest capture is a
// recording; the send item needs a send action on, Ask AI its switch, its
// action and an engine.
void addItems(QMenu& menu, const Uses& uses);

// One item per destination, the default one in bold, then "Edit Destinations…",
// which opens Settings through `showSettings`.
QMenu* destinationsMenu(const AgentPreferences& preferences, std::function<void(SettingsTab)> showSettings,
                        std::function<void(const Uuid&)> send, QWidget* parent);

}  // namespace AgentMenu
}  // namespace pictrove
