#pragma once
#include <functional>

#include "App/Settings/SettingsForm.h"
#include "App/Shell/AppPaths.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"

class QCheckBox;

namespace pictrove {

class DesktopBackend;

class AgentToast;
class Alerts;
class AppUpdater;
class DefaultsStore;
class HistoryService;
class LoginItem;
class FolderChooser;
class PermissionController;
struct SettingsUses;
class SyncService;
class WhatsNewWindow;

// The General tab: where captures go and how they are named, what happens
// after a capture, the history, pairs, opening images, opening at login and
// the screen-capture state.
class GeneralSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  // What the tab works with; each must outlive it.
  struct Uses {
    // The settings and the picking flag.
    AppState& state;
    AppPaths paths;
    // Notes that an import was done.
    DefaultsStore& defaults;
    HistoryService& history;
    Alerts& alerts;
    AgentToast& toast;
    // Whether image files dropped on the tray icon open, as it is now.
    bool trayTakesDrops = false;
    // The notes of this version, for Updates' What's New.
    WhatsNewWindow& whatsNew;
    LoginItem& loginItem;
    FolderChooser& folders;
    SyncService& sync;
    AppUpdater& updates;
    PermissionController& permission;
    // How this desktop shows a new capture's card, for the after-capture
    // sentences.
    DesktopBackend& desktop;
  };
  struct Hooks {
    std::function<Date()> now;
    std::function<TimeZone()> timeZone;
    // Opens the History window.
    std::function<void()> showHistory;
  };

  GeneralSettingsView(Uses uses, Hooks hooks);
  // Its part of what the Settings window's pages work with.
  static Uses usesFrom(const SettingsUses& uses);
  static Hooks hooksFrom(const SettingsUses& uses);

  // The folder as shown: a leading home folder written as "~".
  QString folderText() const;
  // "Example: " with the name the pattern gives now, then the tokens.
  QString exampleText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void addSaving();
  void addApp();
  void addPermission();
  // Through the desktop's dialog, else, where it has none, Qt's.
  void chooseFolder();
  void useFolder(const std::filesystem::path& folder);
  void setLaunchAtLogin(bool on);

  Uses uses_;
  Hooks hooks_;
  QCheckBox* launchAtLogin_ = nullptr;
  QLabel* launchError_ = nullptr;
  QLabel* permissionText_ = nullptr;
};

}  // namespace pictrove
