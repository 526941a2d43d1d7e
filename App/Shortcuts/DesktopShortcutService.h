#pragma once
// The capture shortcuts as the desktop's own key bindings (GNOME on Wayland
// without the GlobalShortcuts portal): each runs the launcher's action
// through the forwarder. And which shortcuts work at all, so that nothing
// shows a key that does nothing.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Actions/AppAction.h"
#include "Core/Capture/GuideShortcuts.h"
#include "Core/Settings/CapturePreferences.h"
#include "App/Shortcuts/DesktopShortcuts.h"
#include "Platform/DesktopAbilities.h"

namespace pictrove {

class AppState;
class DesktopBackend;
class HotkeyCenter;

class DesktopShortcutService {
 public:
  // The shortcuts come from the settings in `state`; `hotkeys` says which
  // ones Pictrove couldn't take. A problem with the desktop's key bindings
  // goes to `present`.
  DesktopShortcutService(AppState& state, HotkeyCenter& hotkeys, DesktopBackend& desktop,
                         std::function<void(const std::string& sentence)> present);

  // The capture shortcuts in the desktop's own key bindings, where the
  // desktop runs them for us: added, removed, and kept in line with the
  // shortcuts once added.
  void addDesktopShortcuts();
  void removeDesktopShortcuts();
  void followDesktopShortcuts();
  // The capture shortcuts that work when pressed: the ones Pictrove holds
  // and the ones the desktop's own key bindings run. Menus and guides show
  // keys only for these.
  std::map<HotkeyAction, Hotkey> workingHotkeys();
  // An action's shortcut when pressing it works (`working` as
  // workingHotkeys answered); none otherwise.
  std::optional<Hotkey> workingHotkey(const AppAction& action, const std::map<HotkeyAction, Hotkey>& working) const;
  // The catalogue actions' own shortcuts that work when pressed: held, or
  // run by the desktop's own key bindings.
  std::map<ActionID, Hotkey> workingCommands() const;
  // Where the desktop lets no program take keys and runs none of ours
  // itself, or was asked to bind them and answered that it binds none: the
  // commands to bind by hand, one line each; none elsewhere.
  std::vector<std::string> shortcutCommands();
  // What this desktop can do, as its table says.
  DesktopAbilities abilities() const;
  // The keys to register and bind here, as the settings `preferences` have them.
  DesktopShortcuts::Keys keys(const CapturePreferences& preferences) const;
  // What the permission guide says of the shortcuts; `welcomeAddsThem`
  // where its first button adds them to the desktop's own key bindings.
  GuideShortcuts guideShortcuts(bool welcomeAddsThem);

 private:
  const CapturePreferences& preferences() const;
  // Whether the desktop's own key bindings hold one of ours for `id`.
  bool boundByDesktop(const ActionID& id) const;
  // A Wayland desktop asked to bind the shortcuts answered for each, binding none.
  bool desktopBindsNone();
  // The shortcut of an action in the settings: its global one, else its own.
  std::optional<Hotkey> hotkey(const AppAction& action) const;

  AppState& state_;
  HotkeyCenter& hotkeys_;
  DesktopBackend& desktop_;
  std::function<void(const std::string&)> present_;
};

}  // namespace pictrove
