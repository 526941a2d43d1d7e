/*
 * Opens the command palette on a subject, lists the actions for it and hands the chosen one to the
 * action runner. The subject is the front editor, a hovered card, a notch tile or the last
 * capture, and a copy of it travels with the closures until the action runs. show builds the rows,
 * the state and the panel together and close gives them up together, so one palette is open at a
 * time. While the pointer is over a card or the notch, a temporary key opens the palette for what
 * lies there.
 */
#include "App/Palette/CommandPalette.h"
#include "App/Shortcuts/DesktopShortcutService.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/HotkeyCenter.h"
#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorWindow.h"
#include "App/Editor/EditorWindows.h"
#include "App/History/HistoryService.h"
#include "App/Notch/NotchHUDController.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Palette/CommandPaletteView.h"
#include "App/Palette/PalettePanel.h"
#include "App/Palette/PaletteState.h"
#include "App/Palette/RequirementSettingsTab.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Shell/AppState.h"
#include "App/Shell/ShellWindows.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionHotkeyRules.h"
#include "Core/Actions/ActionRules.h"
#include "Core/Annotation/EditorShortcut.h"
#include "Core/Base/FilePath.h"
#include "Core/Hotkeys/ShortcutLabel.h"
#include "Platform/OwnWindows.h"

namespace pictrove {

CommandPalette::Desktop CommandPalette::Desktop::system(HotkeyBackend& hotkeys,
                                                       std::function<void(const std::filesystem::path&)> reveal,
                                                       std::function<void(const std::filesystem::path&)> open) {
  Desktop desktop;
  desktop.beep = [] { QApplication::beep(); };
  desktop.reveal = std::move(reveal);
  desktop.open = std::move(open);
  desktop.isActive = [] { return QApplication::activeWindow() != nullptr; };
  // Holds the backend by reference, so the backend must outlive every copy of this Desktop.
  desktop.pressTime = [&hotkeys] { return hotkeys.lastPressTime(); };
  return desktop;
}

CommandPalette::CommandPalette(Uses uses, Hooks hooks, Desktop desktop)
    : desktop(std::move(desktop)),
      uses_(uses),
      hooks_(std::move(hooks)),
      recents_(ActionRecents::load(uses.defaults)) {}

CommandPalette::~CommandPalette() {
  // The panel's closures reach back here; they go first.
  panel_.reset();
  // The temporary key's handler belongs to this palette, so a key still held for a hovered surface
  // is given back here.
  if (!hovered_.empty()) uses_.hotkeys.setTransient(std::nullopt, nullptr);
}

EditorWindowController* CommandPalette::frontEditor() const {
  // Only while we are active: the key window, when it is an editor's.
  QWidget* active = QApplication::activeWindow();
  // The cast gives null both when there is no editor window and when it is of another type; either
  // way no editor is in front.
  auto* editors = dynamic_cast<EditorWindows*>(uses_.windows.editor);
  if (active == nullptr || editors == nullptr) return nullptr;
  for (EditorWindowController* controller : editors->controllers())
    if (controller->window() == active) return controller;
  return nullptr;
}

CommandPalette::Target CommandPalette::frontTarget() const {
  if (EditorWindowController* editor = frontEditor()) return Target::inEditor(*editor);
  // The last capture may be none; the target then has no entry, and the title says so.
  return Target::of(uses_.history.history().lastCapture(), ActionSurface::menuBar);
}

std::string CommandPalette::subjectTitle(const Target& target) const {
  auto name = [](const std::string& path) { return QString::fromStdString(FilePath::lastComponent(path)); };
  QString title;
  switch (target.kind) {
    case Target::Kind::card: title = tr("Quick Access: %1").arg(name(target.item->url.string())); break;
    case Target::Kind::entry:
      if (!target.entry) title = tr("No captures yet");
      else if (target.surface == ActionSurface::notchTray) title = tr("Notch: %1").arg(name(target.entry->path));
      else title = tr("Last capture: %1").arg(name(target.entry->path));
      break;
    case Target::Kind::editor:
      title = tr("Editor: %1").arg(target.editor ? QString::fromStdString(target.editor->session().title()) : QString());
      break;
  }
  return title.toStdString();
}

QScreen* CommandPalette::screen(const Target& target) const {
  // An editor's screen counts only while its window is visible. Otherwise the screen under the
  // pointer is taken, then the primary one, which can be null; show has a fixed frame for that.
  if (target.kind == Target::Kind::editor && target.editor && target.editor->window() != nullptr)
    if (QScreen* s = target.editor->window()->screen(); s != nullptr && target.editor->window()->isVisible()) return s;
  QPoint pointer = QCursor::pos();
  for (QScreen* s : QGuiApplication::screens())
    if (s->geometry().contains(pointer)) return s;
  return QGuiApplication::primaryScreen();
}

QRect CommandPalette::placement(const QRect& frame) {
  // Centred across, its centre at 62 % of the height from the bottom.
  int x = frame.x() + frame.width() / 2 - PalettePanel::width / 2;
  // Qt counts y downwards, so the share from the bottom is turned round: in a frame 900 high, 0.62
  // of it is 558, and the centre lies 900 - 558 = 342 below the top.
  int centreFromTop = frame.height() - int(0.62 * frame.height());
  int y = frame.y() + centreFromTop - PalettePanel::height / 2;
  return {x, y, PalettePanel::width, PalettePanel::height};
}

void CommandPalette::showFromMenuBar() { show(frontTarget()); }

void CommandPalette::hotkeyPressed(const ActionID& id) {
  if (id == ActionID::commandPalette) {
    if (isOpen()) close();
    else showFromMenuBar();
    return;
  }
  // An id the catalogue doesn't know is dropped silently; a known one that is disabled beeps in
  // runIfEnabled.
  if (ActionCatalog::action(id) == nullptr) return;
  uses_.actions.runIfEnabled(id, frontTarget());
}

void CommandPalette::show(const Target& target) {
  const CapturePreferences& preferences = uses_.state.preferences();
  if (!preferences.actions.isOn(ActionID::commandPalette)) {
    desktop.beep();
    return;
  }
  // Closes an open palette before editor_ is set, because close clears editor_ after giving that
  // editor the focus back.
  close();
  if (target.kind == Target::Kind::editor) editor_ = target.editor.data();

  // The rows are worked out once, at opening; a setting or recording that changes while the
  // palette is open doesn't alter them.
  std::vector<PaletteItem> rows =
      ActionsInThisBuild::items(uses_.actions.context(target), preferences.actions, preferences.agent.destinations,
                                uses_.actions.notHere());
  // The closures below can outlive the palette, since close deletes the panel and the state only
  // later; each checks this pointer first.
  QPointer<CommandPalette> self(this);
  bool inEditor = target.kind == Target::Kind::editor;
  // Keys shown only where pressing them works.
  auto shortcut = [self, inEditor, working = uses_.desktopShortcuts.workingHotkeys()](
                      const PaletteItem& item) -> std::optional<std::string> {
    if (!self) return std::nullopt;
    // A working desktop shortcut wins over the editor's own key, which is shown only for a palette
    // opened on an editor.
    if (auto hotkey = self->uses_.desktopShortcuts.workingHotkey(item.action, working)) return hotkey->display();
    EditorShortcut key{};
    if (inEditor && item.action.editorKey && fromString(*item.action.editorKey, key)) return keys(key);
    return std::nullopt;
  };
  auto run = [self, target](const PaletteItem& item) {
    if (self) self->choose(item, target);
  };
  state_ = std::make_unique<PaletteState>(subjectTitle(target), std::move(rows), recents_.keys, shortcut, run,
                                          desktop.beep);
  panel_ = std::make_unique<PalettePanel>();
  Q_EMIT openChanged(true);
  auto* layout = new QVBoxLayout(panel_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CommandPaletteView(*state_, panel_.get()));
  PaletteState* state = state_.get();
  panel_->onKey = [self, state](PaletteKey key) {
    // A closed palette's panel may still see a key on its way out.
    if (!self || self->state_.get() != state) return false;
    switch (key) {
      case PaletteKey::up: state->move(-1); break;
      case PaletteKey::down: state->move(1); break;
      case PaletteKey::run: state->runSelected(); break;
      case PaletteKey::escape:
      case PaletteKey::toggle: self->close(); break;
    }
    return true;
  };
  PalettePanel* panel = panel_.get();
  // Compares the panel, so a late loss of focus from an old panel can't close the palette that
  // replaced it.
  panel_->onResignKey = [self, panel] {
    if (self && self->panel_.get() == panel) self->close();
  };

  QScreen* on = screen(target);
  panel_->setGeometry(placement(on != nullptr ? on->availableGeometry() : QRect(0, 0, 1440, 900)));
  panel_->present(uses_.ownWindows, desktop.pressTime ? desktop.pressTime() : 0);
}

void CommandPalette::close() {
  // Taking both pointers out first makes a second call, from a slot or from the hide below, return
  // here at once.
  if (!panel_) return;
  // Both may be in the middle of a call that closes them: they go later.
  PalettePanel* panel = panel_.release();
  PaletteState* state = state_.release();
  panel->onKey = nullptr;
  panel->onResignKey = nullptr;
  Q_EMIT openChanged(false);
  panel->hide();
  uses_.surfaces.ownWindowClosed();
  // The panel goes before the state, because its view was built on a reference to that state.
  QTimer::singleShot(0, [panel, state] {
    delete panel;
    delete state;
  });
  QPointer<EditorWindowController> editor = editor_;
  editor_ = nullptr;
  // The editor gets the focus back only while one of our windows is still active, so closing
  // because the user went to another program doesn't pull them back.
  if (editor && editor->window() != nullptr && desktop.isActive && desktop.isActive()) {
    editor->window()->raise();
    editor->window()->activateWindow();
  }
}

void CommandPalette::choose(const PaletteItem& item, const Target& target) {
  if (!item.availability.isEnabled()) {
    // A row a setting turns on opens that setting; the others can't run here.
    std::optional<ActionRequirement> unmet = ActionRules::unmetRequirement(item.action, uses_.actions.context(target));
    std::optional<SettingsTab> tab;
    // The reasons must match: a row disabled by the build or the desktop carries another text, and
    // opening a setting wouldn't enable it, so it beeps instead.
    if (unmet && unmetReason(*unmet) == std::string_view(item.availability.reason)) tab = settingsTab(*unmet);
    if (!tab) {
      desktop.beep();
      return;
    }
    // Shown while the palette still has the keyboard: a desktop that lets
    // only the program in front bring a window forward (Wayland's) brings
    // Settings to the front. It keeps the focus the editor would get back.
    editor_ = nullptr;
    hooks_.showSetting(*tab, std::string(settingName(*unmet).value_or("")));
    close();
    return;
  }
  recents_.used(item.id());
  recents_.save(uses_.defaults);
  close();
  QPointer<CommandPalette> self(this);
  ActionID id = item.action.id;
  std::optional<Uuid> destination = item.destination;
  // Runs from the event loop, after the palette has let go of the keyboard. The id and destination
  // are copied because the row may be gone by then, and with the runner as the timer's context the
  // call is dropped if the runner is destroyed first.
  QTimer::singleShot(0, &uses_.actions, [&actions = uses_.actions, id, destination, target] {
    actions.run(id, destination, target);
  });
}

void CommandPalette::hoverChanged(ActionSurface surface, bool hovering) {
  if (hovering) hovered_.insert(surface);
  else hovered_.erase(surface);
  // The key stays while any surface is hovered: moving from a card to the notch keeps it, even if
  // the notch reports entering before the card reports leaving. The setting is read at each change
  // of hover.
  if (!hovered_.empty() && uses_.state.preferences().actions.isOn(ActionID::commandPalette)) {
    QPointer<CommandPalette> self(this);
    uses_.hotkeys.setTransient(ActionHotkeyRules::paletteKey(), [self] {
      if (self) self->showFromHover();
    });
  } else {
    uses_.hotkeys.setTransient(std::nullopt, nullptr);
  }
}

void CommandPalette::showFromHover() {
  if (isOpen()) {
    close();
    return;
  }
  // A hovered card comes before the notch; if the cards name no item, the notch is tried, and then
  // the front target.
  if (QuickAccessController* cards = uses_.windows.cards; hovered_.count(ActionSurface::quickAccess) && cards != nullptr)
    if (auto item = cards->hoveredItem()) return show(Target::card(*item));
  if (!hovered_.count(ActionSurface::notchTray)) return showFromMenuBar();
  std::optional<HistoryEntry> entry = notchEntry();
  // With an empty tray the last capture stands in, still under the notch's surface, so the title
  // and rows are those of the notch.
  if (!entry) entry = uses_.history.history().lastCapture();
  show(Target::of(entry, ActionSurface::notchTray));
}

std::optional<HistoryEntry> CommandPalette::notchEntry() const {
  NotchHUDController* notch = uses_.windows.notch;
  if (notch == nullptr) return std::nullopt;
  const NotchHUDModel& hud = notch->hud();
  if (hud.tray().empty()) return std::nullopt;
  // A hovered path that matches no tile falls through to the tray's first entry.
  if (const auto& hovered = hud.hoveredTrayPath())
    for (const NotchTrayItem& tile : hud.tray())
      if (tile.entry.path == *hovered) return tile.entry;
  return hud.tray().front().entry;
}

}  // namespace pictrove
