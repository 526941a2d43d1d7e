/*
 * Decides whether the delete-last entry is offered and builds it from the settings and history
 * passed in, changing neither.
 */
#include "App/DeleteLast/DeleteLastMenu.h"

#include <QObject>

#include "Core/History/CaptureHistory.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove::DeleteLastMenu {

std::optional<Item> item(const CapturePreferences& settings, const CaptureHistory& history) {
  if (!settings.deleteLastCapture || !settings.actions.isOn(ActionID::deleteLastCapture) || history.entries.empty())
    return std::nullopt;
  // Stays empty when the action has no hotkey assigned; the entry is then still offered.
  std::optional<Hotkey> hotkey;
  if (auto it = settings.actions.hotkeys.find(ActionID::deleteLastCapture); it != settings.actions.hotkeys.end())
    hotkey = it->second;
  return Item{QObject::tr("Delete Last Capture"), QStringLiteral("trash"), hotkey};
}

}  // namespace pictrove::DeleteLastMenu
