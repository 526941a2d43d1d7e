#pragma once
// The global shortcuts while a picker or the self-timer holds the keyboard:
// the window system then sends their keys to the window holding it instead
// of to the global shortcuts. History's and the capture bar's act at once;
// the others go where their presses go, which says a capture's didn't start.
#include <functional>

#include <QObject>

#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

class AppState;
class HotkeyBackend;
class HotkeyCenter;

class GrabbedShortcuts final : public QObject {
 public:
  // `perform` runs a shortcut's action as its key does; nothing runs while
  // `hotkeys` is suspended (Settings records a new shortcut).
  GrabbedShortcuts(AppState& state, HotkeyCenter& hotkeys, HotkeyBackend& backend,
                   std::function<void(HotkeyAction)> perform);

  // Watches the key presses of every window of the application.
  void install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppState& state_;
  HotkeyCenter& hotkeys_;
  HotkeyBackend& backend_;
  std::function<void(HotkeyAction)> perform_;
};

}  // namespace pictrove
