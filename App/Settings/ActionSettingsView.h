#pragma once
// The Actions tab: every catalogue action by group, switched on or off, with
// where it shows and its own shortcut. While a row records, the global
// shortcuts are off and the keyboard is ours, so a combination that is
// already a shortcut is recorded, not run.
#include <functional>
#include <map>
#include <optional>

#include "App/Settings/SettingsForm.h"
#include "App/Settings/SettingsTab.h"
#include "App/Settings/ShortcutRecorder.h"
#include "Core/Actions/AppAction.h"

class QKeyEvent;
class QPushButton;
class QToolButton;

namespace pictrove {

class HotkeyBackend;
class HotkeyCenter;

class ActionSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  // `backend` reads the keys a shortcut is recorded with; `showSettings`
  // opens another tab.
  ActionSettingsView(AppState& state, DesktopBackend& desktop, HotkeyCenter& hotkeys, HotkeyBackend& backend,
                     std::function<void(SettingsTab)> showSettings);
  ~ActionSettingsView() override;

  const std::optional<ActionID>& recording() const { return recording_; }
  const std::optional<QString>& message() const { return message_; }
  QPushButton* shortcutButton(const ActionID& id) const;
  QCheckBox* switchOf(const ActionID& id) const;

  void startRecording(const ActionID& id);
  void stopRecording();
  // One key press while recording.
  void handle(const QKeyEvent& event);

  // "Everywhere", the surfaces' titles, or "Menu bar and its shortcut".
  static QString places(const AppAction& action);
  // The row's problem: a failed registration, else the first issue of its
  // own shortcut.
  std::optional<QString> problem(const AppAction& action) const;

 private:
  void addRow(QFormLayout* section, const AppAction& action);
  void setMessage(std::optional<QString> message);

  HotkeyCenter& hotkeys_;
  HotkeyBackend& backend_;
  std::function<void(SettingsTab)> showSettings_;
  std::optional<ActionID> recording_;
  std::optional<QString> message_;
  std::map<ActionID, QPushButton*> buttons_;
  std::map<ActionID, QCheckBox*> switches_;
  ShortcutRecorder recorder_;
};

}  // namespace pictrove
