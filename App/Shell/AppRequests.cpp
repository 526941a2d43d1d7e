/*
 * Turns each call straight into its one signal and keeps nothing, so a request made before its
 * signal is connected is lost rather than held for later.
 */
#include "App/Shell/AppRequests.h"

namespace pictrove {

void AppRequests::showSettings(SettingsTab tab) { Q_EMIT settingsAsked(tab); }
void AppRequests::showSetting(SettingsTab tab, const QString& name) { Q_EMIT settingAsked(tab, name); }
void AppRequests::showHistory() { Q_EMIT historyAsked(); }
void AppRequests::perform(HotkeyAction action) { Q_EMIT performAsked(action); }
void AppRequests::registerHotkeys() { Q_EMIT hotkeysAsked(); }
void AppRequests::followShortcutSettings(bool follow) { Q_EMIT followShortcutSettingsAsked(follow); }
void AppRequests::quit() { Q_EMIT quitAsked(); }

}  // namespace pictrove
