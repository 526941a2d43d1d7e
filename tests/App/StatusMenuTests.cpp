#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <fstream>

#include "App/History/HistoryWindow.h"
#include "App/Permission/PermissionController.h"
#include "App/Shell/AppUpdater.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/CommandPalette.h"
#include "App/Palette/PaletteState.h"
#include "App/Shell/StatusMenu.h"
#include "App/Sync/SyncService.h"
#include "Core/Capture/RememberedArea.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

QStringList titles(const QMenu& menu) {
  QStringList out;
  for (QAction* action : menu.actions())
    if (!action->isSeparator()) out << action->text().section(QLatin1Char('\t'), 0, 0);
  return out;
}

QAction* named(const QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions())
    if (action->text().section(QLatin1Char('\t'), 0, 0) == title) return action;
  return nullptr;
}

TEST(StatusMenu, ListsTheCapturesAndWhatIsSwitchedOn) {
  ModelFixture f;
  QMenu menu;
  StatusMenu::fill(menu, f.model().statusMenu());
  // The captures first, Capture Full Screen among them; the clipboard image
  // with the last capture's items, after Recent Captures.
  EXPECT_EQ(titles(menu), (QStringList{"History\u2026", "Capture Area", "Capture Window", "Capture Full Screen",
                                       "Capture Same Area Again", "Capture and Send to Agent", "Record Screen",
                                       "Recent Captures", "Edit Image from Clipboard", "Open Capture Folder",
                                       "Command Palette\u2026", "What's New in Pictrove", "Check for Updates\u2026",
                                       "Settings\u2026", "Quit Pictrove"}));
  EXPECT_FALSE(named(menu, "Quit Pictrove")->icon().isNull());
  EXPECT_TRUE(menu.toolTipsVisible()) << "a disabled item's reason must show";
  EXPECT_EQ(named(menu, "Command Palette\u2026")->text(), "Command Palette\u2026\tShift+Super+K");
  // Keys that would work only while the menu is open aren't shown.
  for (const char* title : {"Settings\u2026", "Quit Pictrove"}) {
    EXPECT_EQ(named(menu, title)->text(), title);
    EXPECT_TRUE(named(menu, title)->shortcut().isEmpty()) << title;
  }
  // With nothing on the clipboard the item says why it can't run, once the
  // clipboard has answered; until then it may run.
  ASSERT_TRUE(serveEventsUntil([&] {
    StatusMenu::fill(menu, f.model().statusMenu());
    return !named(menu, "Edit Image from Clipboard")->isEnabled();
  }));
  QAction* clipboardImage = named(menu, "Edit Image from Clipboard");
  EXPECT_FALSE(clipboardImage->isEnabled());
  EXPECT_EQ(clipboardImage->toolTip(), "There is no image on the clipboard. Copy an image first.");
  QAction* same = named(menu, "Capture Same Area Again");
  EXPECT_FALSE(same->isEnabled());
  EXPECT_EQ(same->toolTip(), "Capture an area first.");
  // The shortcut column shows the label; the global grab, not the menu, runs it.
  EXPECT_EQ(named(menu, "Capture Area")->text(), "Capture Area\tCtrl+Shift+4");
  EXPECT_TRUE(named(menu, "Capture Area")->shortcut().isEmpty());
  QMenu* recent = named(menu, "Recent Captures")->menu();
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(titles(*recent), (QStringList{"No captures yet", "Show All in History\u2026"}));
  EXPECT_FALSE(recent->actions().front()->isEnabled());

  // Switches, a remembered area, history and missing screen access change it.
  f.change([](CapturePreferences& p) {
    p.actions.set(ActionID::captureWindow, false);
    p.actions.set(ActionID::showHistory, false);
    p.captureModes.captureText = true;
  });
  RememberedArea(1, Size{400, 300}, Rect(0, 0, 10, 10)).save(f.defaults);
  CaptureHistory history;
  for (int i = 0; i < 11; ++i) {
    HistoryEntry e;
    e.id = Uuid::random();
    e.path = "/captures/shot " + std::to_string(i) + ".png";
    e.date = Date{double(i)};
    history.entries.insert(history.entries.begin(), e);
  }
  f.model().setHistory(history);
  f.screen.failure = CaptureError::permissionMissing();
  f.model().permission().refresh();  // as the menu does when it opens
  StatusMenu::fill(menu, f.model().statusMenu());
  QStringList now = titles(menu);
  EXPECT_FALSE(now.contains("Capture Window"));
  EXPECT_FALSE(now.contains("Capture Element")) << "element capture is off in the settings";
  // Without the History item the menu starts with a separator.
  EXPECT_TRUE(menu.actions().front()->isSeparator());
  f.change([](CapturePreferences& p) { p.actions.set(ActionID::checkForUpdates, false); });
  StatusMenu::fill(menu, f.model().statusMenu());
  EXPECT_FALSE(titles(menu).contains("Check for Updates\u2026"));
  EXPECT_TRUE(now.contains("Capture Text"));
  EXPECT_TRUE(now.contains("Screen Sharing Permission\u2026"));
  EXPECT_TRUE(named(menu, "Capture Same Area Again")->isEnabled());
  QStringList recents = titles(*named(menu, "Recent Captures")->menu());
  ASSERT_EQ(recents.size(), 11);
  EXPECT_EQ(recents.front(), "shot 10.png");
  EXPECT_EQ(recents.back(), "Show All in History\u2026");

  // Element capture on in the settings: row 5, under the window capture.
  f.change([](CapturePreferences& p) {
    p.actions.set(ActionID::captureWindow, true);
    p.elementCapture.enabled = true;
  });
  StatusMenu::fill(menu, f.model().statusMenu());
  now = titles(menu);
  ASSERT_TRUE(now.contains("Capture Element"));
  EXPECT_EQ(now.indexOf("Capture Element"), now.indexOf("Capture Window") + 1);
  EXPECT_EQ(named(menu, "Capture Element")->text(),
            "Capture Element\t" + QString::fromStdString(f.model().preferences().hotkeys.at(HotkeyAction::captureElement).display()));
  f.change([](CapturePreferences& p) { p.actions.set(ActionID::captureElement, false); });
  StatusMenu::fill(menu, f.model().statusMenu());
  EXPECT_FALSE(titles(menu).contains("Capture Element"));

  // Both ways open the one History window.
  EXPECT_EQ(f.model().historyWindow(), nullptr);
  named(*named(menu, "Recent Captures")->menu(), "Show All in History\u2026")->trigger();
  ASSERT_NE(f.model().historyWindow(), nullptr);
  HistoryWindow* window = f.model().historyWindow();
  f.change([](CapturePreferences& p) { p.actions.set(ActionID::showHistory, true); });
  StatusMenu::fill(menu, f.model().statusMenu());
  named(menu, "History\u2026")->trigger();
  EXPECT_EQ(f.model().historyWindow(), window);
}

// A refill leaves the menu's items where nothing they show or act on
// changed (a tray host that shows the menu itself would see it rebuilt as it
// opens), and fills it anew for a new capture, for one of the same name in
// another folder, and for a destination that is another one under the same
// name.
TEST(StatusMenu, ARefillTouchesTheMenuOnlyWhereItChanged) {
  ModelFixture f;
  QMenu menu;
  StatusMenu::fill(menu, f.model().statusMenu());
  const QList<QAction*> before = menu.actions();
  EXPECT_FALSE(StatusMenu::refill(menu, f.model().statusMenu()));
  EXPECT_EQ(menu.actions(), before);

  auto capture = [&](const std::string& path) {
    CaptureHistory history;
    HistoryEntry e;
    e.id = Uuid::random();
    e.path = path;
    e.date = Date{1};
    history.entries.push_back(e);
    f.model().setHistory(history);
  };
  capture("/captures/shot.png");
  EXPECT_TRUE(StatusMenu::refill(menu, f.model().statusMenu()));
  EXPECT_EQ(titles(*named(menu, "Recent Captures")->menu()).front(), "shot.png");
  EXPECT_FALSE(StatusMenu::refill(menu, f.model().statusMenu()));
  capture("/elsewhere/shot.png");
  EXPECT_TRUE(StatusMenu::refill(menu, f.model().statusMenu()));
  EXPECT_EQ(named(*named(menu, "Recent Captures")->menu(), "shot.png")->toolTip(), "/elsewhere/shot.png");

  ASSERT_FALSE(f.model().preferences().agent.destinations.empty());
  f.change([](CapturePreferences& p) { p.agent.destinations.front().id = Uuid::random(); });
  EXPECT_TRUE(StatusMenu::refill(menu, f.model().statusMenu()));
  EXPECT_FALSE(StatusMenu::refill(menu, f.model().statusMenu()));
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

TEST(StatusMenu, TheLastGroupOffersOtherComputersImportAndUpdatesOnlyWhenTheyApply) {
  const QString others = "Captures on Other Computers\u2026";
  const QString import = "Import Settings from CleanShot X\u2026";
  const QString whatsNew = "What's New in Pictrove";
  const QString check = "Check for Updates\u2026";
  struct Case {
    const char* name;
    bool syncOn;
    bool installed;
    bool imported;
    std::vector<ActionID> off;
    QStringList shown;
  };
  const Case cases[] = {
      {"nothing to offer but the notes and the check", false, false, false, {}, {whatsNew, check}},
      {"sync on, another tool's settings here", true, true, false, {}, {others, import, whatsNew, check}},
      {"already imported", true, true, true, {}, {others, whatsNew, check}},
      {"sync on but its action off", true, false, false, {ActionID::otherMacs}, {whatsNew, check}},
      {"every action off",
       true,
       true,
       false,
       {ActionID::otherMacs, ActionID::importCleanShot, ActionID::whatsNew, ActionID::checkForUpdates},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelFixture f;
    if (c.installed) {
      const auto folder = f.model().paths().home / "Library" / "Preferences";
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "pl.maketheweb.cleanshotx.plist") << "<plist/>";
    }
    if (c.imported) f.model().defaults().setValue("cleanShot.imported", true);
    SyncPreferences sync = f.model().sync().preferences();
    sync.enabled = c.syncOn;
    f.model().sync().setPreferences(sync);
    f.change([&](CapturePreferences& p) {
      for (const ActionID& id : c.off) p.actions.set(id, false);
    });
    QMenu menu;
    StatusMenu::fill(menu, f.model().statusMenu());
    QStringList group;
    for (const QString& title : titles(menu))
      if (title == others || title == import || title == whatsNew || title == check) group << title;
    EXPECT_EQ(group, c.shown);
  }

  // A build that names no update feed: the check can never run, and the tray
  // and the palette both say so, in one sentence.
  ModelFixture f;
  auto paletteRow = [&f]() -> std::optional<PaletteItem> {
    f.model().palette().showFromMenuBar();
    std::optional<PaletteItem> found;
    for (const PaletteItem& item : f.model().palette().state()->items())
      if (item.action.id == ActionID::checkForUpdates) found = item;
    f.model().palette().close();
    return found;
  };
  QMenu menu;
  StatusMenu::fill(menu, f.model().statusMenu());
  EXPECT_TRUE(named(menu, check)->isEnabled()) << "not known before the updater starts";
  ASSERT_TRUE(paletteRow());
  EXPECT_TRUE(paletteRow()->availability.isEnabled());
  f.model().updates().updater().start();
  StatusMenu::fill(menu, f.model().statusMenu());
  EXPECT_FALSE(named(menu, check)->isEnabled());
  EXPECT_EQ(named(menu, check)->toolTip(), "Updates aren't set up in this build.");
  ASSERT_TRUE(paletteRow());
  EXPECT_EQ(paletteRow()->availability, ActionAvailability::disabled("Updates aren't set up in this build."));
  // Its key, or the capture bar, runs nothing either.
  EXPECT_FALSE(f.model().actions().runIfEnabled(ActionID::checkForUpdates, PaletteTarget{}));
  EXPECT_FALSE(f.model().updates().userCheckPending());
}

}  // namespace
}  // namespace pictrove
