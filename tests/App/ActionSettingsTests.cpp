// The Actions tab: where each action shows, its switch, and recording its
// own shortcut with every refusal the rules give.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "App/Settings/ActionSettingsView.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "Core/Actions/ActionCatalog.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

// Drives the Actions page of the settings window with clicks and key events, then reads the
// outcome back from the page, the stored preferences and the registered hotkeys. Setup installs
// the hotkey center before the first registration and registers again whenever shortcuts change,
// so an edit shows up in f.hotkeys.registered without further steps. Both press and problemOf go
// through view(), which brings the Actions tab to the front, so a test that has moved to another
// tab returns with its next such call.
class ActionPane : public ::testing::Test {
 protected:
  ActionPane() {
    QObject::connect(&f.model(), &AppModel::shortcutsChanged, [this] { f.model().registerHotkeys(); });
    f.model().hotkeys().install();
    f.model().registerHotkeys();
  }
  // The casts are unchecked: they rely on the settings window being a SettingsView and on this
  // tab's page being an ActionSettingsView.
  ActionSettingsView& view() {
    f.model().windows().showSettings(SettingsTab::actions);
    auto* window = static_cast<SettingsView*>(f.model().windows().settingsWindow());
    return *static_cast<ActionSettingsView*>(window->page(SettingsTab::actions));
  }
  // sendEvent delivers straight to the button and returns once it is handled, so neither keyboard
  // focus nor an event loop is needed and the result can be read on the next line.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view().shortcutButton(ActionID::openCaptureFolder), &event);
  }
  // Finds the row by object name, "action." plus the raw id. isVisibleTo(row) asks whether the
  // label would show if its row did, so the answer holds even when the window is not on screen; a
  // hidden label reads as an empty string.
  QString problemOf(const ActionID& id) {
    auto* row = view().findChild<QWidget*>(QStringLiteral("action.") + QString::fromStdString(id.rawValue));
    QLabel* problem = row->findChild<QLabel*>(QStringLiteral("problem"));
    return problem->isVisibleTo(row) ? problem->text() : QString();
  }
  // No entry gives nullopt, which keeps "no shortcut stored" apart from any stored combination.
  std::optional<Hotkey> stored(const ActionID& id) {
    const auto& hotkeys = f.model().preferences().actions.hotkeys;
    auto it = hotkeys.find(id);
    if (it == hotkeys.end()) return std::nullopt;
    return it->second;
  }

  ModelFixture f;
};

TEST_F(ActionPane, PlacesSwitchesAndGlobalSlotsFollowTheCatalogue) {
  struct Case {
    const char* id;
    const char* places;
  } cases[] = {
      {"commandPalette", "Tray menu and its shortcut"},
      {"captureArea", "Everywhere"},
      {"edit", "Quick Access, Tray menu"},
      {"undo", "Editor"},
      {"save", "Quick Access, Editor"},
  };
  for (const Case& c : cases) EXPECT_EQ(ActionSettingsView::places(*ActionCatalog::action(ActionID(c.id))), c.places);

  // Every catalogue row has a row, also those the palette leaves out.
  for (const AppAction& action : ActionCatalog::all()) EXPECT_NE(view().switchOf(action.id), nullptr) << action.id.rawValue;

  // Settings is the one switch checked here as locked: it is disabled and its tooltip says why,
  // where an ordinary row's tooltip offers to turn the action on or off.
  QCheckBox* settings = view().switchOf(ActionID::settings);
  EXPECT_FALSE(settings->isEnabled());
  EXPECT_EQ(settings->toolTip(), "Always on");
  EXPECT_EQ(view().switchOf(ActionID::copy)->toolTip(), "Turn Copy on or off");

  // A global slot shows its shortcut and leads to the Shortcuts tab.
  QPushButton* area = view().shortcutButton(ActionID::captureArea);
  EXPECT_EQ(area->text(), "Ctrl+Shift+4");
  EXPECT_EQ(area->toolTip(), "Set in Shortcuts");
  // This click leaves the Actions tab; the view() call in the next block brings it back.
  area->click();
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::shortcuts);

  // Switching off stores it, disables the recorder and unregisters the shortcut.
  EXPECT_EQ(view().shortcutButton(ActionID::commandPalette)->text(), "Shift+Super+K");
  view().switchOf(ActionID::commandPalette)->click();
  EXPECT_FALSE(f.model().preferences().actions.isOn(ActionID::commandPalette));
  EXPECT_FALSE(view().shortcutButton(ActionID::commandPalette)->isEnabled());
  // The parser's cmd is the Super key here, so "shift+cmd+k" is the combination the button showed
  // as Shift+Super+K.
  for (const auto& [key, hotkey] : f.hotkeys.registered) EXPECT_NE(hotkey, *Hotkey::parsing("shift+cmd+k"));
}

TEST_F(ActionPane, RecordingRefusesClashesAndTheReservedKeyThenStoresTheNextCombination) {
  QPushButton* button = view().shortcutButton(ActionID::openCaptureFolder);
  EXPECT_EQ(button->text(), "None");
  EXPECT_EQ(button->accessibleName(), "Shortcut for Open Capture Folder");
  // Recording suspends the hotkey center, which empties the registrations, so a combination that
  // belongs to another action can be pressed into the recorder.
  button->click();
  EXPECT_EQ(button->text(), "Press keys\u2026");
  EXPECT_TRUE(f.model().hotkeys().isSuspended());
  EXPECT_TRUE(f.hotkeys.registered.empty());

  struct Refusal {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* message;
  } refusals[] = {
      {Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+4: Already used for Capture Area."},
      {Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, "Shift+Super+K: Already used for Command Palette\u2026."},
      {Qt::Key_K, Qt::MetaModifier, "Super+K: Super+K opens the command palette over Quick Access. Pick another shortcut."},
  };
  // A refusal stores nothing and leaves recording on, so one click on the button serves all three
  // cases and the accepted combination after them. Each message is the pressed combination, a
  // colon and the reason.
  for (const Refusal& r : refusals) {
    press(r.key, r.modifiers);
    EXPECT_EQ(view().message(), r.message);
    EXPECT_EQ(view().recording(), ActionID::openCaptureFolder);
    EXPECT_EQ(stored(ActionID::openCaptureFolder), std::nullopt);
  }
  // A modifier alone is no candidate.
  press(Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(view().recording(), ActionID::openCaptureFolder);

  press(Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
  // The parser's option is Alt, so this equals the pressed Ctrl+Alt+O.
  Hotkey chosen = *Hotkey::parsing("ctrl+option+o");
  EXPECT_EQ(stored(ActionID::openCaptureFolder), chosen);
  EXPECT_EQ(view().recording(), std::nullopt);
  EXPECT_EQ(view().message(), std::nullopt);
  EXPECT_FALSE(f.model().hotkeys().isSuspended());
  EXPECT_EQ(button->text(), "Ctrl+Alt+O");
  bool registered = false;
  // The loop compares values because the map's keys are registration ids. A match needs both the
  // end of the suspension and a new registration after the change.
  for (const auto& [key, hotkey] : f.hotkeys.registered) registered = registered || hotkey == chosen;
  EXPECT_TRUE(registered);

  // Shift+Escape is a candidate like any other; Escape alone cancels; Delete clears.
  button->click();
  // Shift does not count as a sufficient modifier, so this is refused with a message instead of
  // cancelling, and recording goes on.
  press(Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_EQ(view().recording(), ActionID::openCaptureFolder);
  EXPECT_EQ(view().message(), "Shift+Esc: Add Super, Ctrl or Alt so typing doesn't trigger it.");
  // Cancelling keeps the shortcut stored earlier, whereas Delete below removes the entry; both end
  // the recording.
  press(Qt::Key_Escape);
  EXPECT_EQ(view().recording(), std::nullopt);
  EXPECT_EQ(stored(ActionID::openCaptureFolder), chosen);
  button->click();
  press(Qt::Key_Delete);
  EXPECT_EQ(stored(ActionID::openCaptureFolder), std::nullopt);
  EXPECT_FALSE(f.model().hotkeys().isSuspended());
}

TEST_F(ActionPane, LeavingTheTabEndsRecordingAndKeepsTheTransientKey) {
  // The transient key sits in the same registrations under its own id, so suspending for a
  // recording must drop it and resuming must put it back.
  f.model().hotkeys().setTransient(Hotkey::parsing("cmd+k"), [] {});
  ASSERT_TRUE(f.hotkeys.registered.count(HotkeyCenter::transientID));
  view().shortcutButton(ActionID::openCaptureFolder)->click();
  EXPECT_FALSE(f.hotkeys.registered.count(HotkeyCenter::transientID));
  auto* window = static_cast<SettingsView*>(f.model().windows().settingsWindow());
  // Switches the tab widget directly, as a click on a tab would, with no key press to end the
  // recording.
  window->tabs().setCurrentWidget(window->page(SettingsTab::general));
  // view() returns to the Actions tab first, so this also shows that coming back does not resume
  // the recording.
  EXPECT_EQ(view().recording(), std::nullopt);
  EXPECT_FALSE(f.model().hotkeys().isSuspended());
  EXPECT_TRUE(f.hotkeys.registered.count(HotkeyCenter::transientID));
}

TEST_F(ActionPane, ARowShowsWhyItsShortcutDoesNotWork) {
  // Another program holds the combination.
  Hotkey taken = *Hotkey::parsing("ctrl+option+o");
  // Marked as taken before the change, since the change is what leads to the registration attempt
  // that must fail.
  f.hotkeys.takenByOthers.insert(taken);
  f.change([&](CapturePreferences& p) { p.actions.hotkeys[ActionID::openCaptureFolder] = taken; });
  EXPECT_EQ(problemOf(ActionID::openCaptureFolder), "Another app already uses Ctrl+Alt+O.");
  // A stored clash with a global shortcut.
  f.change([](CapturePreferences& p) { p.actions.hotkeys[ActionID::settings] = *Hotkey::parsing("ctrl+shift+3"); });
  EXPECT_EQ(problemOf(ActionID::settings), "Already used for Capture Full Screen.");
  EXPECT_EQ(problemOf(ActionID::clearRecentCaptures), "");
}

TEST_F(ActionPane, RestoreDefaultsTurnsEverythingOnAndSkipsShortcutsGlobalOnesUse) {
  f.change([](CapturePreferences& p) {
    p.actions.set(ActionID::copy, false);
    // Starting from no shortcuts means that the entries counted after the click come from the
    // restore.
    p.actions.hotkeys.clear();
    // This is the command palette's default, now held by a global capture shortcut.
    p.hotkeys[HotkeyAction::captureWindow] = *Hotkey::parsing("shift+cmd+k");
  });
  view().findChild<QPushButton*>(QStringLiteral("restoreActionDefaults"))->click();
  const ActionPreferences& actions = f.model().preferences().actions;
  EXPECT_TRUE(actions.isOn(ActionID::copy));
  EXPECT_FALSE(actions.hotkeys.count(ActionID::commandPalette));
  // One default is left out, the palette's, so the count is one below the full set and its button
  // reads None.
  EXPECT_EQ(actions.hotkeys.size(), ActionCatalog::defaultHotkeys().size() - 1);
  EXPECT_EQ(view().shortcutButton(ActionID::commandPalette)->text(), "None");
}

}  // namespace
}  // namespace pictrove
