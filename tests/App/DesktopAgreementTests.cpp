// One table says what a desktop can do, and every surface reads it: on X11,
// GNOME, Plasma and sway, each action of the catalogue is offered by the
// palette, the tray, Settings, the welcome and the cheat sheet exactly where
// the table allows its feature, and where it doesn't each says the table's
// sentence or leaves it out; none offers it enabled.
#include <gtest/gtest.h>

#include <map>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>

#include "App/Palette/CommandPalette.h"
#include "App/Palette/PaletteState.h"
#include "App/Permission/PermissionController.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/DesktopService.h"
#include "App/Shell/StatusMenu.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/Shortcuts/ShortcutSheetPanel.h"
#include "Core/Actions/ActionCatalog.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Fake/FakeDesktopKeyBindings.h"
#include "Platform/Fake/FakeDesktopNotifications.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

struct Kind {
  const char* name;
  DesktopFacts facts;
};
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// The four desktops as their sessions describe themselves to the table's
// rule: Plasma on the portal's road (a copy nobody installed), GNOME's cards
// as its notifications.
const Kind kinds[] = {
    {"X11", {.session = DesktopKind::x11, .names = DesktopNames::parse("XFCE")}},
    {"GNOME",
     {.session = DesktopKind::wayland,
      .names = DesktopNames::parse("ubuntu:GNOME"),
      .shortcuts = ShortcutWay::desktopBindings,
      .cards = {.placesWindows = false, .notificationsWithActions = true}}},
    {"Plasma",
     {.session = DesktopKind::wayland,
      .names = DesktopNames::parse("KDE"),
      .kwin = KWinStills::refused,
      .cards = {.placesWindows = false, .notificationsWithActions = true, .keepsWindowsInPlace = true}}},
    {"sway",
     {.session = DesktopKind::wayland,
      .names = DesktopNames::parse("sway"),
      .cards = {.placesWindows = false, .notificationsWithActions = true, .keepsWindowsInPlace = true}}},
};

// Every feature switched on, so that only the desktop keeps any of them back.
void everythingOn(CapturePreferences& p) {
  p.captureModes.scrolling = p.captureModes.captureText = p.captureModes.captureBar = true;
  p.captureModes.selfTimer = 3;
  p.elementCapture.enabled = true;
  p.measure.pixelRuler = p.measure.colorPicker = true;
  p.openImages = p.smartPaste = p.deleteLastCapture = p.beautify.enabled = true;
  p.ai.explainErrors = true;
  p.recording.writeReproSteps = p.recording.trimBeforeSaving = true;
  p.hasCompletedOnboarding = false;
}

// The switch Settings shows for an action's feature.
struct Switch {
  SettingsTab tab;
  QString text;
};
const std::map<ActionID, Switch>& switches() {
  static const std::map<ActionID, Switch> table{
      {ActionID::captureScrolling, {SettingsTab::capture, "Scrolling captures"}},
      {ActionID::captureText, {SettingsTab::capture, "Capture Text"}},
      {ActionID::captureBar, {SettingsTab::capture, "Capture bar"}},
      {ActionID::captureElement, {SettingsTab::capture, "Capture buttons, panels and other parts of a window"}},
      {ActionID::toggleHideNotifications, {SettingsTab::capture, "Hide notifications"}},
      {ActionID::toggleHideDesktopIcons, {SettingsTab::capture, "Hide desktop icons"}},
      {ActionID::toggleShowClicks, {SettingsTab::recording, "Show clicks"}},
      {ActionID::toggleShowKeystrokes, {SettingsTab::recording, "Show keyboard shortcuts"}},
  };
  return table;
}

// The tray menu's items by their titles, submenus and all.
void trayItems(const QMenu& menu, std::map<QString, const QAction*>& out) {
  for (const QAction* action : menu.actions()) {
    if (action->menu() != nullptr) trayItems(*action->menu(), out);
    else if (!action->isSeparator()) out[action->text().section('\t', 0, 0)] = action;
  }
}

class DesktopAgreement : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    table = DesktopAbilities::of(GetParam().facts);
    desktop.become(table);
    server.answers = table.cards.notificationsWithActions;
    desktop.notificationServer = &server;
    if (table.shortcuts == ShortcutWay::desktopBindings) {
      desktop.bindings = &bindings;
      f.hotkeys.refusal = "No keys of its own here.";
    }
    f.desktop = &desktop;
    f.change(everythingOn);
  }

  QWidget* page(SettingsTab tab) {
    f.model().windows().showSettings(tab);
    return static_cast<SettingsView*>(f.model().windows().settingsWindow())->page(tab);
  }

  DesktopAbilities table;
  FakeDesktop desktop;
  FakeDesktopNotifications server;
  FakeDesktopKeyBindings bindings;
  ModelFixture f;
};

TEST_P(DesktopAgreement, EverySurfaceOffersAnActionOnlyWhereTheTableAllowsIt) {
  CommandPalette& palette = f.model().palette();
  palette.showFromMenuBar();
  ASSERT_NE(palette.state(), nullptr);
  std::map<ActionID, PaletteItem> rows;
  for (const PaletteItem& item : palette.state()->items()) rows.emplace(item.action.id, item);
  palette.close();

  QMenu menu;
  StatusMenu::fill(menu, f.model().statusMenu());
  std::map<QString, const QAction*> tray;
  trayItems(menu, tray);

  std::set<std::string> sentences;
  for (const auto& [ability, sentence] : table.withholds) sentences.insert(sentence);

  int withheldActions = 0;
  for (const AppAction& action : ActionCatalog::all()) {
    SCOPED_TRACE(action.id.rawValue);
    const std::optional<std::string> why = table.withheld(action.id);
    withheldActions += why.has_value();
    if (auto row = rows.find(action.id); row != rows.end()) {
      if (why) {
        EXPECT_FALSE(row->second.availability.isEnabled());
        EXPECT_EQ(row->second.availability.reason, *why);
      } else {
        EXPECT_EQ(sentences.count(row->second.availability.reason), 0u) << row->second.availability.reason;
      }
    }
    if (auto item = tray.find(QString::fromStdString(action.title)); item != tray.end()) {
      if (why) {
        EXPECT_FALSE(item->second->isEnabled());
        EXPECT_EQ(item->second->toolTip().toStdString(), *why);
      } else {
        EXPECT_EQ(sentences.count(item->second->toolTip().toStdString()), 0u);
      }
    }
    if (auto on = switches().find(action.id); on != switches().end()) {
      QCheckBox* box = nullptr;
      QStringList said;
      for (QCheckBox* c : page(on->second.tab)->findChildren<QCheckBox*>())
        if (c->text() == on->second.text) box = c;
      for (QLabel* l : page(on->second.tab)->findChildren<QLabel*>("withheldOnThisDesktop")) said << l->text();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->isEnabled(), !why);
      if (why) {
        EXPECT_TRUE(said.contains(QString::fromStdString(*why))) << said.join('\n').toStdString();
      }
    }
    // Run as a key or the capture bar runs it, a withheld action runs nothing.
    if (why && action.input == ActionInput::nothing) {
      const CapturePreferences before = f.model().preferences();
      EXPECT_FALSE(f.model().actions().runIfEnabled(action.id, PaletteTarget{}));
      EXPECT_EQ(f.model().preferences(), before);
    }
  }
  EXPECT_EQ(withheldActions > 0, table.session == DesktopKind::wayland);

  // The welcome's last page and the cheat sheet give no key of a withheld
  // feature, and every key of the others.
  f.model().registerHotkeys();
  PermissionController& permission = f.model().permission();
  permission.showLaunchGuideIfNeeded();
  permission.perform(PermissionGuide::Action::requestAccess);
  ASSERT_EQ(permission.guide().title, "You're all set");
  const std::string welcome = permission.guide().message;
  f.model().shortcutSheet().showPinned();
  ShortcutSheetPanel* sheet = f.model().shortcutSheet().panel();
  ASSERT_NE(sheet, nullptr);
  QStringList sheetTexts;
  for (QLabel* label : sheet->findChildren<QLabel*>()) sheetTexts << label->text();
  const bool allKeys = welcome.find("Press ") != std::string::npos;
  for (HotkeyAction action : {HotkeyAction::captureElement, HotkeyAction::captureScrolling, HotkeyAction::captureText,
                              HotkeyAction::pixelRuler}) {
    SCOPED_TRACE(std::string(toString(action)));
    const std::string keys = hotkeyActionDefaults().at(action).display();
    const bool withheld = table.withheld(action).has_value();
    if (allKeys) {
      EXPECT_EQ(welcome.find(keys) == std::string::npos, withheld) << welcome;
    } else {
      EXPECT_TRUE(!withheld || welcome.find(keys) == std::string::npos) << welcome;
    }
    if (withheld) {
      EXPECT_FALSE(sheetTexts.contains(QString::fromStdString(keys))) << sheetTexts.join(" | ").toStdString();
    }
  }
  EXPECT_EQ(sheetTexts.contains("Command palette over Quick Access"), table.cardsUnderPointer());
  EXPECT_EQ(sheetTexts.contains("Capture Element"), !table.withheld(ActionID::captureElement));
}

// Hiding notifications, desktop icons or tray icons from captures where the
// desktop's stills can't leave windows out: the palette's rows are disabled
// with the reason Settings gives, and run anyway they store nothing and say
// why, never that anything is left out.
TEST_P(DesktopAgreement, CleanCaptureRowsStoreNothingWhereTheDesktopCantLeaveWindowsOut) {
  const std::optional<std::string> why = table.withheld(DesktopAbility::cleanCapture);
  for (const ActionID& id :
       {ActionID::toggleHideNotifications, ActionID::toggleHideDesktopIcons, ActionID::toggleHideMenuBarIcons}) {
    SCOPED_TRACE(id.rawValue);
    const CleanCapturePreferences before = f.model().preferences().cleanCapture;
    f.model().actions().run(id, std::nullopt, PaletteTarget{});
    const QString toast = f.model().desktopService().toast().currentMessage();
    if (why) {
      EXPECT_EQ(f.model().preferences().cleanCapture, before);
      EXPECT_EQ(toast.toStdString(), *why);
    } else {
      EXPECT_NE(f.model().preferences().cleanCapture, before);
      EXPECT_NE(toast.toStdString(), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachDesktop, DesktopAgreement, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pictrove
