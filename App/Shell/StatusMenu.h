#pragma once
// The status menu, rebuilt from the current settings, action switches and
// history every time it opens.
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "App/Palette/ActionsInThisBuild.h"
#include "App/Settings/SettingsTab.h"
#include "App/Shell/ShellWindows.h"
#include "Core/Actions/AppAction.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

class QAction;
class QMenu;

namespace pictrove {

class AIController;
class AppState;
class DefaultsStore;
class DesktopShortcutService;
class HistoryService;
class RecordingController;
class SendToAgentService;
struct AppPaths;
struct PaletteTarget;

namespace StatusMenu {

// What the menu shows and what its items run.
struct Uses {
  AppState& state;
  HistoryService& history;
  // The area picked last and whether the settings were imported.
  DefaultsStore& defaults;
  const AppPaths& paths;
  RecordingController& recorder;
  DesktopShortcutService& desktopShortcuts;
  SendToAgentService& sendToAgent;
  AIController& ai;
  // Whether an editor opens screenshots; until then one opens like a recording.
  const ShellWindows& windows;
  // A shortcut's flow, and a catalogue action run as the palette runs it.
  std::function<void(HotkeyAction)> perform = nullptr;
  std::function<void(const ActionID&, const PaletteTarget&)> run = nullptr;
  std::function<void(SettingsTab)> showSettings = nullptr;
  // Whether the screen may be read now, as the permission guide last found.
  std::function<bool()> screenAccess = nullptr;
  // Whether sync is on, which offers the other computers' captures.
  std::function<bool()> syncOn = nullptr;
  // Why each action can't run here now, as the palette says it (what the
  // desktop withholds, an update check that can't run); unset: all can.
  std::function<ActionsInThisBuild::NotHere()> notHere = nullptr;
  std::function<void()> quit = nullptr;
  // Whether the clipboard offers an image, as last read since it changed;
  // unset: it may.
  std::function<bool()> clipboardHasImage = nullptr;
};

// An item that runs `perform` when chosen; its shortcut shows as the label
// ("Ctrl+Shift+4") in the menu's shortcut column.
QAction* item(QMenu& menu, const QString& title, const QString& symbol, const std::optional<Hotkey>& hotkey,
              std::function<void()> perform);

// An item of an action that can't run here is offered disabled, its tool
// tip saying why, as the palette offers its row; `notHere` may be unset.
void offerHere(QAction& item, const ActionID& id, const ActionsInThisBuild::NotHere& notHere);

// Reading the clipboard asks its owner, another program: the menu filled at
// the start leaves it alone and is filled again, clipboard and all, before
// it opens.
enum class Clipboard { read, readWhenOpened };

void fill(QMenu& menu, const Uses& uses, Clipboard clipboard = Clipboard::read);

// Fills the menu anew only where that changes what it shows or what its
// items act on; whether it did. A tray host that shows the menu itself
// places it by the size it has when opened: one rebuilt as it opens changes
// size after it was placed.
bool refill(QMenu& menu, const Uses& uses);

}  // namespace StatusMenu
}  // namespace pictrove
