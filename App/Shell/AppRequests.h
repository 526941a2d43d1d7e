#pragma once
// What the features ask of the application's own windows and flows while they
// run: Settings at a tab, the History window, a shortcut's flow, the
// shortcuts registered anew (now, or on each change of them), the quit. Built before the features and said as
// signals, so that a feature made before the window it asks for holds no
// road back into the root; the root connects each once what answers is up.
#include <QObject>
#include <QString>

#include "App/Settings/SettingsTab.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

class AppRequests final : public QObject {
  Q_OBJECT

 public:
  void showSettings(SettingsTab tab);
  // Settings at a tab, with the setting called `name` in view.
  void showSetting(SettingsTab tab, const QString& name);
  void showHistory();
  void perform(HotkeyAction action);
  void registerHotkeys();
  void followShortcutSettings(bool follow);
  void quit();

 Q_SIGNALS:
  void settingsAsked(SettingsTab tab);
  void settingAsked(SettingsTab tab, const QString& name);
  void historyAsked();
  void performAsked(HotkeyAction action);
  void hotkeysAsked();
  void followShortcutSettingsAsked(bool follow);
  void quitAsked();
};

}  // namespace pictrove
