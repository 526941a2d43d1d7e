#pragma once
// What the Settings window's pages work with, handed to the window
// coordinator by the composition root; each must outlive the window.
#include <functional>
#include <memory>

#include "App/Shell/AppPaths.h"
#include "App/Shell/ShellWindows.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"

namespace pictrove {

class ClipboardContents;

class AgentToast;
class AIController;
class AccessibilityProbe;
class AgentController;
class Alerts;
class AppState;
class AppUpdater;
class DefaultsStore;
class DesktopBackend;
class DesktopScreenshotKeys;
class DesktopShortcutService;
class HistoryService;
class HotkeyBackend;
class HotkeyCenter;
class LoginItem;
class FolderChooser;
class PermissionController;
class RecordingService;
class ShortcutSheetController;
class SyncService;
class WhatsNewWindow;

struct SettingsUses {
  // The settings and the picking flag.
  AppState& state;
  AppPaths paths;
  // Keeps what the desktop's screenshot keys held and that an import was done.
  DefaultsStore& defaults;
  HistoryService& history;
  Alerts& alerts;
  AgentToast& toast;
  HotkeyCenter& hotkeys;
  // Reads the keys a recorded shortcut is pressed with.
  HotkeyBackend& hotkeyBackend;
  // The camera, the Do Not Disturb switch and the recorder's settings.
  RecordingService& recording;
  // The capture shortcuts in the desktop's own key bindings.
  DesktopShortcutService& desktopShortcuts;
  // Whether we may post input and read other programs' elements.
  AccessibilityProbe& accessibility;
  // The notes of this version, and the sheet of keyboard shortcuts.
  WhatsNewWindow& whatsNew;
  ShortcutSheetController& shortcutSheet;
  AgentController& agents;
  SyncService& sync;
  AppUpdater& updates;
  PermissionController& permission;
  // Opening at login.
  LoginItem& loginItem;
  // Asks for the save folder.
  FolderChooser& folders;
  // What the desktop session withholds.
  DesktopBackend& desktop;
  AIController& ai;
  // Whether image files dropped on the tray icon open.
  const ShellWindows& windows;

  std::function<Date()> now = nullptr;
  std::function<TimeZone()> timeZone = nullptr;
  // Opens the History window.
  std::function<void()> showHistory = nullptr;
  // Registers the global shortcuts that are switched on anew.
  std::function<void()> registerHotkeys = nullptr;
  // The desktop's own screenshot key bindings.
  std::function<std::unique_ptr<DesktopScreenshotKeys>()> desktopScreenshotKeys = nullptr;
  // The clipboard, for a key pasted in the AI tab; none reads Qt's.
  ClipboardContents* clipboard = nullptr;
};

}  // namespace pictrove
