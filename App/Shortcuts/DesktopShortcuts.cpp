/*
 * Turns the shortcuts in the settings into things a desktop can run: binding records in GNOME's
 * spelling, or text lines to bind by hand. Keys::of picks which keys qualify, toBind gives each an
 * id, a name and a forwarder command, and wanted and byHand spell the result for their target. The
 * binding id carries the kind of shortcut, which is how follow later tells from the desktop's list
 * whether the capture shortcuts were added.
 */
#include "App/Shortcuts/DesktopShortcuts.h"

#include <algorithm>

#include <QCoreApplication>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Settings/CapturePreferences.h"
#include "Intents/DesktopShortcut.h"

namespace pictrove::DesktopShortcuts {

std::string forwarder() {
  // Qt knows the application's folder only once a QCoreApplication exists, so this mustn't run
  // before then.
  return QCoreApplication::applicationDirPath().toStdString() + "/Helpers/pictrove-intent";
}

namespace {

// Each key to bind with its binding's id, name and command, the global
// shortcuts first. An action's binding id carries a prefix no global
// shortcut's name has.
struct ToBind {
  std::string id, name, command;
  Hotkey hotkey;
};

std::vector<ToBind> toBind(const Keys& keys, const std::string& forwarder) {
  std::vector<ToBind> out;
  for (const auto& [action, hotkey] : keys.global)
    out.push_back({std::string(toString(action)), "Pictrove: " + std::string(title(action)),
                   DesktopShortcut::command(forwarder, action), hotkey});
  for (const auto& [id, hotkey] : keys.commands) {
    const AppAction* row = ActionCatalog::action(id);
    // An id the catalogue doesn't list, or one isActionWord turns down, gets no binding.
    if (row == nullptr || !DesktopShortcut::isActionWord(id.rawValue)) continue;
    out.push_back({bindingId(id), "Pictrove: " + row->title, DesktopShortcut::command(forwarder, id), hotkey});
  }
  return out;
}

}  // namespace

std::string bindingId(const ActionID& action) { return "action-" + action.rawValue; }

Keys Keys::of(const CapturePreferences& preferences, const DesktopAbilities& desktop) {
  Keys keys(preferences.registeredHotkeys());
  // Withheld shortcuts go before the clash test below, so they don't block a key. If a withheld
  // shortcut has Ctrl+Shift+4, an action's own Ctrl+Shift+4 is kept; if that shortcut is not
  // withheld, it wins and the action's key is left out.
  std::erase_if(keys.global, [&](const auto& entry) { return desktop.withheld(entry.first).has_value(); });
  for (const auto& [id, hotkey] : preferences.registeredActionHotkeys()) {
    if (desktop.withheld(id)) continue;
    bool taken = std::any_of(keys.global.begin(), keys.global.end(), [&](const auto& g) { return g.second == hotkey; });
    if (!taken) keys.commands.emplace(id, hotkey);
  }
  return keys;
}

std::vector<DesktopKeyBindings::Binding> wanted(const Keys& keys, const std::string& forwarder) {
  std::vector<DesktopKeyBindings::Binding> out;
  for (const ToBind& one : toBind(keys, forwarder))
    if (auto spelled = DesktopShortcut::gnomeAccelerator(one.hotkey))
      out.push_back({one.id, one.name, *spelled, one.command});
  return out;
}

std::vector<std::string> byHand(const Keys& keys, const std::string& forwarder, bool sway) {
  std::vector<std::string> out;
  for (const ToBind& one : toBind(keys, forwarder)) {
    if (sway) {
      if (auto spelled = DesktopShortcut::swayKeys(one.hotkey))
        out.push_back("bindsym " + *spelled + " exec " + one.command);
    } else {
      out.push_back(one.hotkey.display() + ": " + one.command);
    }
  }
  return out;
}

bool isShortcutBinding(const DesktopKeyBindings::Binding& binding) {
  HotkeyAction action{};
  // An action's own binding starts with "action-", which names no global shortcut, so it fails to
  // parse here.
  return fromString(binding.id, action);
}

std::vector<DesktopKeyBindings::Binding> withoutShortcuts(const Keys& keys, const std::string& forwarder) {
  return wanted(Keys({}, keys.commands), forwarder);
}

std::optional<std::string> follow(DesktopKeyBindings& bindings, const Keys& keys, const std::string& forwarder) {
  std::vector<DesktopKeyBindings::Binding> ours = bindings.ours();
  const bool shortcuts = std::any_of(ours.begin(), ours.end(), isShortcutBinding);
  std::vector<DesktopKeyBindings::Binding> next = shortcuts ? wanted(keys, forwarder) : withoutShortcuts(keys, forwarder);
  // Skips the write when nothing would change. The lists are compared in order, so the same
  // bindings in another order are written again.
  if (next == ours) return std::nullopt;
  return bindings.replaceOurs(next);
}

}  // namespace pictrove::DesktopShortcuts
