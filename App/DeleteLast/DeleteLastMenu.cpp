#include "App/DeleteLast/DeleteLastMenu.h"

#include "App/DeleteLast/DeleteLastController.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/StatusMenu.h"

namespace pictrove::DeleteLastMenu {

void addItems(QMenu& menu, AppModel& model) {
  const CapturePreferences& settings = model.preferences();
  if (!settings.deleteLastCapture || !settings.actions.isOn(ActionID::deleteLastCapture) ||
      model.history().entries.empty())
    return;
  std::optional<Hotkey> hotkey;
  if (auto it = settings.actions.hotkeys.find(ActionID::deleteLastCapture); it != settings.actions.hotkeys.end())
    hotkey = it->second;
  StatusMenu::item(menu, model, QObject::tr("Delete Last Capture"), "trash", hotkey,
                   [](AppModel& m) { m.deleteLast().deleteLast(); });
}

}  // namespace pictrove::DeleteLastMenu
