/*
 * Builds menu entries that act on the newest capture in the history. addItems() takes that
 * capture's path while filling the menu and the actions carry copies of it, so a capture made
 * later doesn't change what an open menu sends. destinationsMenu() knows nothing of captures and
 * just hands the picked destination's id to its callback.
 */
#include "App/SendToAgent/AgentMenu.h"

#include <QAction>
#include <QMenu>

#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppState.h"
#include "App/Shell/Symbols.h"

namespace pictrove::AgentMenu {

void addItems(QMenu& menu, const Uses& uses) {
  std::vector<HistoryEntry> latest = uses.history.history().recent(1);
  if (latest.empty() || latest.front().kind == CaptureKind::recording) return;
  const CapturePreferences& preferences = uses.state.preferences();
  const ActionPreferences& actions = preferences.actions;
  std::filesystem::path file = latest.front().path;
  if (actions.isOn(ActionID::sendToAgent) || actions.isOn(ActionID::sendToDestination)) {
    QMenu* destinations = destinationsMenu(
        preferences.agent, uses.showSettings,
        [&agents = uses.sendToAgent, &ai = uses.ai, file](const Uuid& id) {
          // Whether redaction can run is asked at the click, not when the menu is built. The two
          // services are held by reference, so they must outlive the menu.
          agents.send(file, 0, {}, ai.canRun(AIFeature::autoRedact), id);
        },
        &menu);
    destinations->setTitle(QObject::tr("Send Last Capture to Agent"));
    Symbols::apply(*destinations->menuAction(), "paperplane");
    menu.addMenu(destinations);
  }
  if (preferences.ai.askAI && actions.isOn(ActionID::askAI) && uses.ai.sibraAI().isOn()) {
    QAction* ask = menu.addAction(QObject::tr("Ask AI about Last Capture\u2026"));
    Symbols::apply(*ask, "bubble.left.and.text.bubble.right");
    QObject::connect(ask, &QAction::triggered, ask, [&ai = uses.ai, file] { ai.askAI(file); });
  }
}

QMenu* destinationsMenu(const AgentPreferences& preferences, std::function<void(SettingsTab)> showSettings,
                        std::function<void(const Uuid&)> send, QWidget* parent) {
  // The parent owns the submenu; QMenu::addMenu() does not take ownership of a menu passed to it.
  auto* menu = new QMenu(parent);
  std::optional<AgentDestination> chosen = preferences.defaultDestination();
  for (const AgentDestination& destination : preferences.destinations) {
    QAction* item = menu->addAction(QString::fromStdString(destination.name));
    Symbols::apply(*item, symbolName(destination.kind));
    if (chosen && chosen->id == destination.id) {
      QFont font = item->font();
      font.setWeight(QFont::DemiBold);
      item->setFont(font);
      item->setToolTip(QObject::tr("The default destination"));
    }
    // Copied because `destination` refers into the preferences, which may have changed by the time
    // the item is clicked.
    Uuid id = destination.id;
    item->setData(QString::fromStdString(id.string()));
    QObject::connect(item, &QAction::triggered, item, [send, id] { send(id); });
  }
  // With no destinations the edit item stands alone, without a separator above it.
  if (!preferences.destinations.empty()) menu->addSeparator();
  QAction* edit = menu->addAction(QObject::tr("Edit Destinations\u2026"));
  QObject::connect(edit, &QAction::triggered, edit,
                   [showSettings = std::move(showSettings)] { showSettings(SettingsTab::sendToAgent); });
  return menu;
}

}  // namespace pictrove::AgentMenu
