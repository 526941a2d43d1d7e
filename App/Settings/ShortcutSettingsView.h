#pragma once
// The Shortcuts tab: records, clears and restores the global shortcuts, and
// switches the shortcut sheet. While a row records, the global shortcuts are
// off, so a combination that is already a shortcut is recorded, not run;
// recording ends with Esc, an accepted key, another tab, a closed window and
// whenever the window loses the focus.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "App/Settings/ShortcutRecorder.h"

#include "App/Settings/SettingsForm.h"

class QKeyEvent;
class QPushButton;

namespace pictrove {

class DefaultsStore;
class DesktopBackend;
class DesktopScreenshotKeys;
class DesktopShortcutService;
class HotkeyBackend;
class HotkeyCenter;
class ShortcutSheetController;

class ShortcutSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  // What the tab works with; each must outlive it.
  struct Uses {
    // The settings and the picking flag.
    AppState& state;
    // What the desktop session withholds and how it runs shortcuts.
    DesktopBackend& desktop;
    HotkeyCenter& hotkeys;
    // Reads the keys a shortcut is recorded with.
    HotkeyBackend& hotkeyBackend;
    // Adds our shortcuts to the desktop's own key bindings and takes them out.
    DesktopShortcutService& desktopShortcuts;
    // Keeps what the desktop's screenshot keys held before they were handed over.
    DefaultsStore& defaults;
    // Shown pinned by Show Keyboard Shortcuts.
    ShortcutSheetController& shortcutSheet;
  };
  struct Hooks {
    // Registers the global shortcuts that are switched on anew.
    std::function<void()> registerHotkeys;
    // The desktop's own screenshot key bindings.
    std::function<std::unique_ptr<DesktopScreenshotKeys>()> desktopScreenshotKeys;
  };

  ShortcutSettingsView(const Uses& uses, Hooks hooks);
  ~ShortcutSettingsView() override;

  std::optional<HotkeyAction> recording() const { return recording_; }
  std::optional<QString> message() const { return message_; }
  QPushButton* shortcutButton(HotkeyAction action) const { return buttons_.at(action); }

  void startRecording(HotkeyAction action);
  void stopRecording();

  // The stored key code of a key press: its key on the keyboard's first
  // level where the key grab knows it, else Qt's key; none for a lone modifier.
  std::optional<std::uint32_t> keyCode(const QKeyEvent& event) const;

 private:
  void addRow(QFormLayout* section, HotkeyAction action);
  // Where the desktop lets no program take keys: the way it runs them.
  void addDesktopSection(DesktopBackend& desktop);
  void handle(const QKeyEvent& event, HotkeyAction action);
  void setMessage(std::optional<QString> message);

  HotkeyCenter& hotkeys_;
  HotkeyBackend& hotkeyBackend_;
  DesktopShortcutService& desktopShortcuts_;
  ShortcutSheetController& shortcutSheet_;
  Hooks hooks_;
  std::optional<HotkeyAction> recording_;
  std::optional<QString> message_;
  std::map<HotkeyAction, QPushButton*> buttons_;
  // The shortcuts the desktop's own key bindings run, and where those are.
  std::set<HotkeyAction> boundByDesktop_;
  QString desktopPlace_;
  ShortcutRecorder recorder_;
};

}  // namespace pictrove
