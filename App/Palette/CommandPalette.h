#pragma once
// The command palette: opens its panel on a subject, runs the chosen row,
// keeps the recent rows, runs every action shortcut at once on the front
// subject, and owns the transient palette key over a card or the notch.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QObject>
#include <QPointer>
#include <QRect>

#include "App/Palette/PaletteTarget.h"
#include "App/Settings/SettingsTab.h"
#include "Core/Actions/ActionRecents.h"
#include "Core/Actions/PaletteItem.h"

class QScreen;

namespace pictrove {

class ActionRunner;
class AppState;
class CaptureSurfaces;
class DefaultsStore;
class DesktopBackend;
class DesktopShortcutService;
class HistoryService;
class HotkeyBackend;
class HotkeyCenter;
class OwnWindows;
class PalettePanel;
class PaletteState;
struct ShellWindows;

class CommandPalette final : public QObject {
  Q_OBJECT

 public:
  using Target = PaletteTarget;

  // What the palette works with; each must outlive it.
  struct Uses {
    // The settings: the palette's switch, its actions and destinations.
    AppState& state;
    // The newest capture, the subject when no editor is in front.
    HistoryService& history;
    // Keeps the recent rows.
    DefaultsStore& defaults;
    // The transient palette key over a card or the notch.
    HotkeyCenter& hotkeys;
    // Which shortcuts work, shown beside their rows.
    DesktopShortcutService& desktopShortcuts;
    // Told when the panel leaves the screen.
    CaptureSurfaces& surfaces;
    // Runs the chosen row and says what the live state meets.
    ActionRunner& actions;
    // What the window system lets us do with our own windows.
    OwnWindows& ownWindows;
    // The editor windows, the cards and the notch, once the shell has them.
    const ShellWindows& windows;
  };

  // What lies beyond the palette; each must be set.
  struct Hooks {
    // A row a setting turns on opens that setting, in view: the tab and the
    // setting's words.
    std::function<void(SettingsTab, const std::string& setting)> showSetting;
  };

  // What the palette needs of the desktop; tests hand in their own.
  struct Desktop {
    std::function<void()> beep;
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<void(const std::filesystem::path&)> open;
    // Whether one of our windows has the focus.
    std::function<bool()> isActive;
    // The key press that opened the panel, for the window manager.
    std::function<std::uint32_t()> pressTime;
    // The desktop's, with showing and opening a file as the shell does them.
    static Desktop system(HotkeyBackend& hotkeys, std::function<void(const std::filesystem::path&)> reveal,
                          std::function<void(const std::filesystem::path&)> open);
  };

  CommandPalette(Uses uses, Hooks hooks, Desktop desktop);
  ~CommandPalette() override;

  Desktop desktop;

  bool isOpen() const { return panel_ != nullptr; }
  PalettePanel* panel() const { return panel_.get(); }
  PaletteState* state() const { return state_.get(); }
  const ActionRecents& recents() const { return recents_; }
  const std::set<ActionSurface>& hovered() const { return hovered_; }

  void showFromMenuBar();
  void show(const Target& target);
  void hotkeyPressed(const ActionID& id);
  void hoverChanged(ActionSurface surface, bool hovering);
  void showFromHover();
  void close();
  void choose(const PaletteItem& item, const Target& target);

  // The subject of the menu bar and of action shortcuts: the front editor,
  // else the newest capture.
  Target frontTarget() const;
  // The editor whose window has the focus while we are active.
  EditorWindowController* frontEditor() const;
  std::string subjectTitle(const Target& target) const;
  QScreen* screen(const Target& target) const;
  // Where the panel goes on a visible frame.
  static QRect placement(const QRect& visibleFrame);
  // The notch tray's entry under the pointer, else its first.
  std::optional<HistoryEntry> notchEntry() const;

 Q_SIGNALS:
  // The panel came up or went.
  void openChanged(bool open);

 private:
  Uses uses_;
  Hooks hooks_;
  // The panel's view draws the state: the panel goes first.
  std::unique_ptr<PaletteState> state_;
  std::unique_ptr<PalettePanel> panel_;
  QPointer<EditorWindowController> editor_;
  std::set<ActionSurface> hovered_;
  ActionRecents recents_;
};

}  // namespace pictrove
