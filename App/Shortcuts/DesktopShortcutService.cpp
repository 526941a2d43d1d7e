/*
 * Works out which shortcuts do something on this desktop and keeps the desktop's own key bindings
 * in line with the settings. Adding, removing and following write those bindings and pass a
 * failure to `present_`; the other methods only read. They combine three sources: the settings,
 * the refusals HotkeyCenter reports, and the ids of the bindings the desktop holds. None of this
 * is cached, so each answer reflects the moment of the call. guideShortcuts builds on the rest,
 * asking first for the lines to bind by hand and naming what the desktop runs only when there are
 * none.
 */
#include "App/Shortcuts/DesktopShortcutService.h"

#include <algorithm>
#include <set>

#include "App/Capture/HotkeyCenter.h"
#include "App/Shell/AppState.h"
#include "App/Shortcuts/DesktopShortcuts.h"
#include "Core/Actions/ActionCatalog.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

DesktopShortcutService::DesktopShortcutService(AppState& state, HotkeyCenter& hotkeys, DesktopBackend& desktop,
                                               std::function<void(const std::string& sentence)> present)
    : state_(state), hotkeys_(hotkeys), desktop_(desktop), present_(std::move(present)) {}

const CapturePreferences& DesktopShortcutService::preferences() const { return state_.preferences(); }

DesktopAbilities DesktopShortcutService::abilities() const {
  return desktop_.abilities();
}

DesktopShortcuts::Keys DesktopShortcutService::keys(const CapturePreferences& preferences) const {
  return DesktopShortcuts::Keys::of(preferences, abilities());
}

// The two kinds of key live in different maps, and an action with a global shortcut is looked up
// only among the global ones: if that shortcut is cleared, the answer is none, even if the
// action's own map has an entry.
std::optional<Hotkey> DesktopShortcutService::hotkey(const AppAction& action) const {
  if (action.shortcut) {
    auto it = preferences().hotkeys.find(*action.shortcut);
    if (it != preferences().hotkeys.end()) return it->second;
    return std::nullopt;
  }
  auto it = preferences().actions.hotkeys.find(action.id);
  if (it != preferences().actions.hotkeys.end()) return it->second;
  return std::nullopt;
}

// Writes the full set, capture shortcuts and actions' own keys together, because replaceOurs takes
// the place of everything of ours.
void DesktopShortcutService::addDesktopShortcuts() {
  DesktopKeyBindings* bindings = desktop_.keyBindings();
  if (bindings == nullptr) return;
  if (auto problem =
          bindings->replaceOurs(DesktopShortcuts::wanted(keys(preferences()), DesktopShortcuts::forwarder())))
    present_(*problem);
}

void DesktopShortcutService::removeDesktopShortcuts() {
  DesktopKeyBindings* bindings = desktop_.keyBindings();
  if (bindings == nullptr) return;
  // The actions' own keys stay bound whether or not the capture shortcuts are, so they are written
  // back here; an empty list would take them out too.
  const auto kept = DesktopShortcuts::withoutShortcuts(keys(preferences()), DesktopShortcuts::forwarder());
  if (auto problem = bindings->replaceOurs(kept)) present_(*problem);
}

void DesktopShortcutService::followDesktopShortcuts() {
  DesktopKeyBindings* bindings = desktop_.keyBindings();
  if (bindings == nullptr) return;
  if (auto problem =
          DesktopShortcuts::follow(*bindings, keys(preferences()), DesktopShortcuts::forwarder()))
    present_(*problem);
}

// Starts from the settings and leaves out a shortcut only when it was refused as a key of ours and
// no desktop binding has its name as id. A refused shortcut that the desktop runs is therefore
// still listed.
std::map<HotkeyAction, Hotkey> DesktopShortcutService::workingHotkeys() {
  const auto& refused = hotkeys_.failures();
  std::set<std::string> bound;
  DesktopKeyBindings* bindings = desktop_.keyBindings();
  // Only refused shortcuts need the desktop's bindings, so they aren't read when nothing was
  // refused.
  if (bindings != nullptr && !refused.empty())
    for (const DesktopKeyBindings::Binding& binding : bindings->ours()) bound.insert(binding.id);
  std::map<HotkeyAction, Hotkey> out;
  for (const auto& [action, hotkey] : preferences().hotkeys)
    if (!refused.count(action) || bound.count(std::string(toString(action)))) out.emplace(action, hotkey);
  return out;
}

std::optional<Hotkey> DesktopShortcutService::workingHotkey(const AppAction& action,
                                                            const std::map<HotkeyAction, Hotkey>& working) const {
  if (action.shortcut) {
    auto it = working.find(*action.shortcut);
    return it != working.end() ? std::optional<Hotkey>(it->second) : std::nullopt;
  }
  // A refusal alone doesn't rule the key out, since the desktop may run the same action through
  // its own binding.
  if (hotkeys_.commandFailures().count(action.id) && !boundByDesktop(action.id)) return std::nullopt;
  return hotkey(action);
}

bool DesktopShortcutService::boundByDesktop(const ActionID& id) const {
  // Refused as a key of ours, yet the desktop's own binding may run it.
  DesktopKeyBindings* bindings = desktop_.keyBindings();
  if (bindings == nullptr) return false;
  const std::vector<DesktopKeyBindings::Binding> ours = bindings->ours();
  // Compares with the prefixed id, so for an action with the id x only a binding called action-x
  // counts, not a global shortcut's binding called x.
  return std::any_of(ours.begin(), ours.end(),
                     [&](const DesktopKeyBindings::Binding& b) { return b.id == DesktopShortcuts::bindingId(id); });
}

// Applies the same rule as workingHotkey to every registered action key at once, on a copy, so the
// settings stay as they are.
std::map<ActionID, Hotkey> DesktopShortcutService::workingCommands() const {
  std::map<ActionID, Hotkey> commands = preferences().registeredActionHotkeys();
  std::erase_if(commands, [&](const auto& entry) {
    return hotkeys_.commandFailures().count(entry.first) > 0 && !boundByDesktop(entry.first);
  });
  return commands;
}

// False while the desktop's answer is still awaited, so nobody is told to bind keys by hand too
// early. After that it takes at least one refusal and no action held: a desktop that bound even
// one shortcut doesn't count as binding none.
bool DesktopShortcutService::desktopBindsNone() {
  if (desktop_.kind() != DesktopKind::wayland || desktop_.abilities().shortcuts != ShortcutWay::taken ||
      hotkeys_.awaitsDesktop())
    return false;
  return !hotkeys_.failures().empty() && !hotkeys_.holdsAnyAction();
}

std::vector<std::string> DesktopShortcutService::shortcutCommands() {
  const DesktopAbilities table = desktop_.abilities();
  // Where the desktop was asked to bind them: by hand only once it answered
  // that it binds none.
  if (table.shortcuts == ShortcutWay::taken && !desktopBindsNone()) return {};
  DesktopKeyBindings* bindings = desktop_.keyBindings();
  if (table.shortcuts == ShortcutWay::desktopBindings && bindings != nullptr) {
    const std::vector<DesktopKeyBindings::Binding> ours = bindings->ours();
    // Only a capture shortcut's binding ends the search. An action's own key can be bound without
    // them, and the person would then still need the lines.
    if (std::any_of(ours.begin(), ours.end(), DesktopShortcuts::isShortcutBinding)) return {};
  }
  // The actions' own keys the desktop runs already need no line.
  DesktopShortcuts::Keys toBind = DesktopShortcuts::Keys::of(preferences(), table);
  std::erase_if(toBind.commands, [&](const auto& entry) { return boundByDesktop(entry.first); });
  return DesktopShortcuts::byHand(toBind, DesktopShortcuts::forwarder(), table.sway());
}

GuideShortcuts DesktopShortcutService::guideShortcuts(bool welcomeAddsThem) {
  GuideShortcuts shortcuts;
  DesktopKeyBindings* bindings = desktop_.keyBindings();
  const DesktopAbilities table = abilities();
  if (welcomeAddsThem && bindings != nullptr && table.shortcuts == ShortcutWay::desktopBindings) {
    shortcuts.addedTo = bindings->place();
    shortcuts.removedIn = bindings->removedIn();
  }
  // `work` is derived from these lines, and both blocks that fill runByDesktop depend on `work`,
  // so this order has to stay.
  shortcuts.toBind = shortcutCommands();
  shortcuts.work = shortcuts.toBind.empty();
  shortcuts.withheld = table.withheldShortcuts();
  // A Wayland desktop asked to bind them may bind only some: only those have keys.
  if (shortcuts.work && table.session == DesktopKind::wayland &&
      table.shortcuts == ShortcutWay::taken && !hotkeys_.failures().empty()) {
    shortcuts.runByDesktop = workingHotkeys();
    // Waiting means that no shortcut works yet and the desktop has still to answer; once one
    // works, the guide can list it instead.
    shortcuts.waiting = shortcuts.runByDesktop.empty() && hotkeys_.awaitsDesktop();
  }
  // Never runs together with the block above, since that one needs ShortcutWay::taken. A binding
  // whose id is no capture action, such as an action's own key, is skipped, as is one whose
  // shortcut has been cleared.
  if (shortcuts.work && bindings != nullptr && table.shortcuts == ShortcutWay::desktopBindings)
    for (const DesktopKeyBindings::Binding& binding : bindings->ours())
      if (HotkeyAction action{}; fromString(binding.id, action))
        if (auto it = preferences().hotkeys.find(action); it != preferences().hotkeys.end())
          shortcuts.runByDesktop.emplace(action, it->second);
  return shortcuts;
}

}  // namespace pictrove
