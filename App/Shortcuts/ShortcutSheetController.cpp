/*
 * Shows the shortcut sheet in one of two ways: held, when polling finds a trigger combination kept
 * down long enough, or pinned, on request. A timer drives tick(), which feeds key and modifier
 * states to the tracker and acts on its show or hide answer. Both ways end in present(), which
 * replaces the sheet on screen, and closing goes through closePanel(), which spares a pinned sheet
 * unless told otherwise. start() has to be called before held sheets or fired shortcuts have any
 * effect.
 */
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/Shortcuts/DesktopShortcutService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "App/Capture/HotkeyCenter.h"
#include "App/Shell/AppState.h"
#include "App/Shortcuts/ShortcutSheetPanel.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Hotkeys/ShortcutSheet.h"
#include "Core/Hotkeys/ShortcutSheetTrigger.h"
#include "Platform/Keyboard.h"

namespace pictrove {

namespace {

// The global shortcuts the application registers: those whose action and
// feature are on, among `hotkeys`.
std::map<HotkeyAction, Hotkey> activeShortcuts(const CapturePreferences& preferences,
                                               const std::map<HotkeyAction, Hotkey>& hotkeys) {
  std::map<HotkeyAction, Hotkey> active;
  for (const auto& [action, hotkey] : hotkeys) {
    const AppAction* row = ActionCatalog::action(action);
    // An action without a catalogue row has no switch of its own there, so only its feature's
    // switch decides.
    if ((row == nullptr || preferences.actions.isOn(row->id)) && preferences.isSwitchedOn(action))
      active.emplace(action, hotkey);
  }
  return active;
}

}  // namespace

ShortcutSheetController::ShortcutSheetController(AppState& state, HotkeyCenter& hotkeys,
                                                 DesktopShortcutService& desktopShortcuts, Keyboard& keyboard)
    : state_(state),
      hotkeys_(hotkeys),
      desktopShortcuts_(desktopShortcuts),
      keyboard_(keyboard),
      tracker_({ShortcutSheetTrigger::fallback}, ModifierHoldTracker::defaultHoldDuration) {
  // Ten polls a second, so a completed hold is noticed up to about 100 ms late.
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  clock_.start();
}

// The QPointer doesn't own the sheet, so one still on screen, pinned or not, is closed here.
ShortcutSheetController::~ShortcutSheetController() { closePanel(true); }

void ShortcutSheetController::start() {
  // The guarded pointer makes a shortcut that fires after this controller is gone do nothing.
  hotkeys_.onFire = [self = QPointer<ShortcutSheetController>(this)] {
    if (self) self->hotkeyFired();
  };
  connect(&state_, &AppState::preferencesChanged, this, [this] { updateWatching(); });
  // The signal reports only later changes, so the settings as they are at launch are applied here.
  updateWatching();
}

// Collects the modifiers from the shortcuts switched on in the settings, including any the desktop
// refused; present() is where those that don't work are left out.
std::vector<HotkeyModifiers> ShortcutSheetController::triggers() const {
  const CapturePreferences& preferences = state_.preferences();
  std::vector<Hotkey> shortcuts;
  for (const auto& [action, hotkey] : activeShortcuts(preferences, preferences.hotkeys)) shortcuts.push_back(hotkey);
  for (const auto& [id, hotkey] : preferences.registeredActionHotkeys()) shortcuts.push_back(hotkey);
  return ShortcutSheetTrigger::modifierSets(shortcuts);
}

void ShortcutSheetController::showPinned() { present(std::nullopt, true); }

void ShortcutSheetController::updateWatching() {
  if (state_.preferences().shortcutSheet.showWhileHolding) {
    tracker_.triggers = triggers();
    // Runs on every settings change, so a timer already going is left alone and only the triggers
    // are renewed.
    if (!timer_.isActive()) {
      keyWasDown_ = keyboard_.otherKeyDown();
      timer_.start();
    }
  } else {
    timer_.stop();
    // Turning the setting off takes away a held sheet but leaves a pinned one, which doesn't
    // depend on it.
    closePanel(false);
  }
}

void ShortcutSheetController::keyPressed() {
  if (tracker_.keyPressed().kind == ModifierHoldTracker::Output::Kind::hide) closePanel(false);
}

void ShortcutSheetController::tick() {
  // X keeps no count of key presses: a key other than a modifier that is
  // down now is taken for one.
  bool keyDown = keyboard_.otherKeyDown();
  if (keyDown) keyPressed();
  keyWasDown_ = keyDown;
  bool pinnedOnScreen = panel_ && panel_->isPinned();
  // While the person is picking, the palette is open or a pinned sheet is up, each tick counts as
  // a key press, which keeps a hold from building up and opening a second sheet.
  if (state_.isPicking() || paletteOpen_ || pinnedOnScreen) keyPressed();
  // The tracker counts in seconds, so 800 ms on the clock goes in as 0.8.
  auto output = tracker_.update(keyboard_.heldModifiers(), double(clock_.elapsed()) / 1000.0);
  if (output.kind == ModifierHoldTracker::Output::Kind::show) present(output.modifiers, false);
  else if (output.kind == ModifierHoldTracker::Output::Kind::hide) closePanel(false);
}

// A fired shortcut ends the hold and closes even a pinned sheet, so the sheet doesn't stay over
// what the shortcut opens.
void ShortcutSheetController::hotkeyFired() {
  keyPressed();
  closePanel(true);
}

void ShortcutSheetController::closePanel(bool evenPinned) {
  if (!panel_ || (panel_->isPinned() && !evenPinned)) return;
  ShortcutSheetPanel* closing = panel_.data();
  // The pointer and the callback are cleared before hiding, so a close reported by the hide can't
  // come back in here. Deletion waits for the event loop because this call may come from the
  // sheet's own onClose.
  panel_ = nullptr;
  closing->onClose = nullptr;
  closing->hide();
  closing->deleteLater();
}

void ShortcutSheetController::present(std::optional<HotkeyModifiers> held, bool pinned) {
  closePanel(true);
  const CapturePreferences& preferences = state_.preferences();
  // The sheet lists only keys that work when pressed.
  const auto commands = desktopShortcuts_.workingCommands();
  const auto working = desktopShortcuts_.workingHotkeys();
  const DesktopAbilities desktop = desktopShortcuts_.abilities();
  std::map<HotkeyAction, Hotkey> shortcuts = activeShortcuts(preferences, working);
  // Nor the keys of what this desktop withholds.
  for (HotkeyAction withheld : desktop.withheldShortcuts()) shortcuts.erase(withheld);
  ShortcutSheet sheet = ShortcutSheet::make(shortcuts, commands, held,
                                            preferences.elementCapture.enabled && !desktop.withheld(ActionID::captureElement),
                                            desktop.cardsUnderPointer());
  // `held` is read only for a sheet that isn't pinned, so a caller passing pinned as false must
  // give the modifiers, as tick() does.
  QString footer = pinned ? tr("Esc or any key closes this.")
                          : tr("Let go of %1 to close this.").arg(QString::fromStdString(held->symbols()));
  auto* panel = new ShortcutSheetPanel(sheet, footer, pinned);
  QRect area(0, 0, 1440, 900);
  if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) area = screen->availableGeometry();
  else if (QScreen* primary = QGuiApplication::primaryScreen()) area = primary->availableGeometry();
  // Keeps the sheet at least 40 pixels shorter than the screen's free area. On the 1440 by 900
  // fallback the limit is 860, which puts the top edge at 449 - 430 = 19.
  int height = std::min(panel->height(), area.height() - 40);
  panel->setFixedHeight(height);
  panel->move(area.center().x() - panel->width() / 2, area.center().y() - height / 2);
  panel->onClose = [self = QPointer<ShortcutSheetController>(this)] {
    if (self) self->closePanel(true);
  };
  panel_ = panel;
  panel->show();
  // A pinned sheet closes on a key press or on losing the focus, so it has to be given the focus
  // first; a held one is closed by tick().
  if (pinned) {
    panel->raise();
    panel->activateWindow();
  }
}

}  // namespace pictrove
