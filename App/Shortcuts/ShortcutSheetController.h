#pragma once
// The shortcut cheat sheet: shown while a modifier combination the shortcuts
// use is held for 0.8 s without another key, or pinned by Keyboard Shortcuts
// until a key is pressed or it loses the focus. The keyboard is only polled,
// so nothing is grabbed and no key is seen.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "App/Shortcuts/ShortcutSheetPanel.h"
#include "Core/Hotkeys/ModifierHoldTracker.h"

namespace pictrove {

class AppState;
class DesktopShortcutService;
class HotkeyCenter;
class Keyboard;

class ShortcutSheetController final : public QObject {
  Q_OBJECT

 public:
  // `hotkeys` says when a shortcut fires and which failed; `desktopShortcuts`
  // which global shortcuts work; `keyboard` is polled for held modifiers and
  // other keys.
  ShortcutSheetController(AppState& state, HotkeyCenter& hotkeys, DesktopShortcutService& desktopShortcuts,
                          Keyboard& keyboard);
  ~ShortcutSheetController() override;

  // Hooks the shortcut centre and watches the settings; once, at launch.
  void start();
  // The combinations that open a held sheet; never empty.
  std::vector<HotkeyModifiers> triggers() const;
  void showPinned();
  // The command palette opened or closed: while it is open a held sheet hides.
  void paletteOpenChanged(bool open) { paletteOpen_ = open; }

  ShortcutSheetPanel* panel() const { return panel_.data(); }

 private:
  void present(std::optional<HotkeyModifiers> held, bool pinned);
  void closePanel(bool evenPinned);
  void hotkeyFired();
  void updateWatching();
  void tick();
  void keyPressed();

  AppState& state_;
  HotkeyCenter& hotkeys_;
  DesktopShortcutService& desktopShortcuts_;
  Keyboard& keyboard_;
  QTimer timer_;
  QElapsedTimer clock_;
  ModifierHoldTracker tracker_;
  QPointer<ShortcutSheetPanel> panel_;
  bool keyWasDown_ = false;
  bool paletteOpen_ = false;
};

}  // namespace pictrove
