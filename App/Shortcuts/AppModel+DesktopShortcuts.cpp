// The capture shortcuts as the desktop's own key bindings (GNOME on Wayland
// without the GlobalShortcuts portal): each runs the launcher's action
// through the forwarder. And which shortcuts work at all, so that nothing
// shows a key that does nothing.
#include <QStringList>

#include "App/Shell/AppModel.h"
#include "App/Shortcuts/DesktopShortcuts.h"
#include "Core/Actions/ActionCatalog.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

void AppModel::addDesktopShortcuts() {
  DesktopKeyBindings* bindings = services_.desktop != nullptr ? services_.desktop->keyBindings() : nullptr;
  if (bindings == nullptr) return;
  // The plain hotkey map converts to a Keys that holds global shortcuts only, so no catalogue
  // action's own key is bound from here. replaceOurs takes the whole list, not just what changed.
  if (auto problem = bindings->replaceOurs(DesktopShortcuts::wanted(preferences().hotkeys, DesktopShortcuts::forwarder())))
    present(*problem);
}

// Hands over an empty list, so none of our bindings is meant to remain.
void AppModel::removeDesktopShortcuts() {
  DesktopKeyBindings* bindings = services_.desktop != nullptr ? services_.desktop->keyBindings() : nullptr;
  if (bindings == nullptr) return;
  if (auto problem = bindings->replaceOurs({})) present(*problem);
}

// Passes the settings on even when the shortcuts were never added: follow() looks at what is bound
// now and adds global shortcuts only where some already are.
void AppModel::followDesktopShortcuts() {
  DesktopKeyBindings* bindings = services_.desktop != nullptr ? services_.desktop->keyBindings() : nullptr;
  if (bindings == nullptr) return;
  if (auto problem = DesktopShortcuts::follow(*bindings, preferences().hotkeys, DesktopShortcuts::forwarder()))
    present(*problem);
}

// A shortcut counts as working when it wasn't refused as a key of ours, or when one of our desktop
// bindings has the action's name as its id. With two shortcuts set and one refused, the first
// passes at once and the second only if its id is among the bound ones.
std::map<HotkeyAction, Hotkey> AppModel::workingHotkeys() {
  const auto& refused = hotkeys_.failures();
  std::set<std::string> bound;
  DesktopKeyBindings* bindings = services_.desktop != nullptr ? services_.desktop->keyBindings() : nullptr;
  // The desktop's bindings matter only for refused shortcuts, so without a refusal they aren't
  // read.
  if (bindings != nullptr && !refused.empty())
    for (const DesktopKeyBindings::Binding& binding : bindings->ours()) bound.insert(binding.id);
  std::map<HotkeyAction, Hotkey> out;
  for (const auto& [action, hotkey] : preferences().hotkeys)
    if (!refused.count(action) || bound.count(std::string(toString(action)))) out.emplace(action, hotkey);
  return out;
}

std::optional<Hotkey> AppModel::workingHotkey(const AppAction& action,
                                              const std::map<HotkeyAction, Hotkey>& working) const {
  // An action with a global shortcut is judged by `working` alone and doesn't fall back to a key
  // of its own.
  if (action.shortcut) {
    auto it = working.find(*action.shortcut);
    return it != working.end() ? std::optional<Hotkey>(it->second) : std::nullopt;
  }
  if (hotkeys_.commandFailures().count(action.id)) return std::nullopt;
  return hotkey(action);
}

std::vector<std::string> AppModel::shortcutCommands() {
  DesktopBackend* desktop = services_.desktop;
  if (desktop == nullptr || desktop->shortcutWay() == DesktopBackend::ShortcutWay::taken) return {};
  DesktopKeyBindings* bindings = desktop->keyBindings();
  // One binding of ours is enough to drop the lines. Where the desktop could run them but holds
  // none yet, the lines are still given.
  if (desktop->shortcutWay() == DesktopBackend::ShortcutWay::desktopBindings && bindings != nullptr &&
      !bindings->ours().empty())
    return {};
  return DesktopShortcuts::byHand(preferences().hotkeys, DesktopShortcuts::forwarder(), DesktopShortcuts::onSway());
}

GuideShortcuts AppModel::guideShortcuts(bool welcomeAddsThem) {
  GuideShortcuts shortcuts;
  DesktopBackend* desktop = services_.desktop;
  DesktopKeyBindings* bindings = desktop != nullptr ? desktop->keyBindings() : nullptr;
  if (welcomeAddsThem && bindings != nullptr &&
      desktop->shortcutWay() == DesktopBackend::ShortcutWay::desktopBindings) {
    shortcuts.addedTo = bindings->place();
    shortcuts.removedIn = bindings->removedIn();
  }
  shortcuts.toBind = shortcutCommands();
  // Working means that nothing is left to bind by hand, so the commands have to be gathered first.
  shortcuts.work = shortcuts.toBind.empty();
  // Lists only bindings whose id names a capture action that still has a key in the settings;
  // others are passed over.
  if (shortcuts.work && bindings != nullptr &&
      desktop->shortcutWay() == DesktopBackend::ShortcutWay::desktopBindings)
    for (const DesktopKeyBindings::Binding& binding : bindings->ours())
      if (HotkeyAction action{}; fromString(binding.id, action))
        if (auto it = preferences().hotkeys.find(action); it != preferences().hotkeys.end())
          shortcuts.runByDesktop.emplace(action, it->second);
  return shortcuts;
}

}  // namespace pictrove
