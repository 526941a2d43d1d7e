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
#include "Core/Actions/ActionRecents.h"
#include "Core/Actions/PaletteItem.h"

class QScreen;

namespace pictrove {

class AppModel;
class NotchHUDController;
class PalettePanel;
class PaletteState;
class QuickAccessController;

class CommandPalette final : public QObject {
  Q_OBJECT

 public:
  using Target = PaletteTarget;

  // What the palette needs of the desktop; tests hand in their own.
  struct Desktop {
    std::function<void()> beep;
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<void(const std::filesystem::path&)> open;
    // Whether one of our windows has the focus.
    std::function<bool()> isActive;
    // The key press that opened the panel, for the window manager.
    std::function<std::uint32_t()> pressTime;
    static Desktop system(AppModel& model);
  };

  explicit CommandPalette(AppModel& model);
  CommandPalette(AppModel& model, Desktop desktop);
  ~CommandPalette() override;

  Desktop desktop;
  // Set by the shell once they exist.
  QuickAccessController* quickAccess = nullptr;
  NotchHUDController* notch = nullptr;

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

 private:
  AppModel& model_;
  // The panel's view draws the state: the panel goes first.
  std::unique_ptr<PaletteState> state_;
  std::unique_ptr<PalettePanel> panel_;
  QPointer<EditorWindowController> editor_;
  std::set<ActionSurface> hovered_;
  ActionRecents recents_;
};

}  // namespace pictrove
