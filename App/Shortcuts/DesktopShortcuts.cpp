#include "App/Shortcuts/DesktopShortcuts.h"

#include <QCoreApplication>
#include <QStringList>

#include "Intents/DesktopShortcut.h"

namespace pictrove::DesktopShortcuts {

std::string forwarder() {
  return QCoreApplication::applicationDirPath().toStdString() + "/Helpers/pictrove-intent";
}

bool onSway() { return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':').contains(QStringLiteral("sway")); }

std::vector<DesktopKeyBindings::Binding> wanted(const std::map<HotkeyAction, Hotkey>& hotkeys,
                                                const std::string& forwarder) {
  std::vector<DesktopKeyBindings::Binding> out;
  for (const auto& [action, hotkey] : hotkeys) {
    auto keys = DesktopShortcut::gnomeAccelerator(hotkey);
    if (!keys) continue;
    out.push_back({std::string(toString(action)), "Pictrove: " + std::string(title(action)), *keys,
                   DesktopShortcut::command(forwarder, action)});
  }
  return out;
}

std::vector<std::string> byHand(const std::map<HotkeyAction, Hotkey>& hotkeys, const std::string& forwarder,
                                bool sway) {
  std::vector<std::string> out;
  for (const auto& [action, hotkey] : hotkeys) {
    std::string command = DesktopShortcut::command(forwarder, action);
    if (sway) {
      if (auto keys = DesktopShortcut::swayKeys(hotkey)) out.push_back("bindsym " + *keys + " exec " + command);
    } else {
      out.push_back(hotkey.display() + ": " + command);
    }
  }
  return out;
}

std::optional<std::string> follow(DesktopKeyBindings& bindings, const std::map<HotkeyAction, Hotkey>& hotkeys,
                                  const std::string& forwarder) {
  std::vector<DesktopKeyBindings::Binding> ours = bindings.ours();
  if (ours.empty()) return std::nullopt;
  std::vector<DesktopKeyBindings::Binding> next = wanted(hotkeys, forwarder);
  if (next == ours) return std::nullopt;
  return bindings.replaceOurs(next);
}

}  // namespace pictrove::DesktopShortcuts
