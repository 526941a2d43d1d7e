// What the model does with a desktop session that withholds what features
// need (a Wayland desktop's): each is offered disabled with its sentence, the
// window capture picks another way, the shortcuts go to the desktop's own key
// bindings, the permission step is the desktop's question, and a launch
// without a tray opens the tray menu's window.
#include <gtest/gtest.h>

#include <set>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "App/History/HistoryService.h"
#include "App/Recording/RecordingService.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Permission/PermissionController.h"
#include "App/Permission/PermissionWindow.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingNotice.h"
#include "App/Recording/RecordingStage.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/ShortcutSettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/ReturnPressesDefault.h"
#include "App/Shell/StatusMenu.h"
#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/Shortcuts/DesktopShortcuts.h"
#include "App/Shell/StatusWindow.h"
#include "App/Shell/DesktopService.h"
#include "Core/Actions/ActionCatalog.h"
#include "Intents/DesktopShortcut.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Fake/FakeDesktopNotifications.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "Platform/Fake/FakeDesktopKeyBindings.h"
#include "Platform/Wayland/WaylandClipboardWriter.h"
#include "App/Capture/CaptureService.h"
#include "tests/App/AppTestSupport.h"
#include "Platform/Fake/FakeCameraFeed.h"
#include "tests/App/RecordingServiceFixture.h"

namespace pictrove {
namespace {

// The sentences of a Wayland desktop, as a test's desktop gives them.
FakeDesktop waylandLike() {
  FakeDesktop desktop;
  desktop.sessionKind = DesktopKind::wayland;
  desktop.withholds = {{DesktopAbility::windowList, "No window list here."},
                       {DesktopAbility::pointerPosition, "No pointer here."},
                       {DesktopAbility::pointerDrawn, "No pointer drawn here."},
                       {DesktopAbility::globalInput, "No global input here."},
                       {DesktopAbility::postedInput, "No posted input here."},
                       {DesktopAbility::elementPositions, "No element positions here."},
                       {DesktopAbility::cleanCapture, "No clean captures here."},
                       {DesktopAbility::windowPlacement, "No window places here."},
                       {DesktopAbility::windowStacking, "No window kept below here."}};
  return desktop;
}

class DesktopSessionFixture : public ::testing::Test {
 protected:
  DesktopSessionFixture() : desktop(waylandLike()) {
    f.desktop = &desktop;
    alone.fakes.desktop = &desktop;
  }

  SettingsView& settings(SettingsTab tab) {
    f.model().windows().showSettings(tab);
    return *static_cast<SettingsView*>(f.model().windows().settingsWindow());
  }
  // The control whose text is `text` on a Settings tab, and the sentences shown there.
  template <class T>
  T* control(SettingsTab tab, const QString& text) {
    for (T* c : settings(tab).page(tab)->findChildren<T*>())
      if (c->text() == text) return c;
    return nullptr;
  }
  QStringList withheldSentences(SettingsTab tab) {
    QStringList out;
    for (QLabel* l : settings(tab).page(tab)->findChildren<QLabel*>("withheldOnThisDesktop")) out << l->text();
    return out;
  }

  FakeDesktop desktop;
  ModelFixture f;
  // The recording service alone on the same desktop, for what only it does there.
  RecordingServiceFixture alone;
};

// A desktop that places windows itself but keeps our cards where we ask
// (KDE Plasma's KWin): Quick Access offers the corner and speaks of the
// corner, not of the desktop's notifications.
TEST_F(DesktopSessionFixture, ADesktopThatKeepsTheCardsInPlaceOffersTheCorner) {
  FakeDesktopNotifications notices;
  desktop.notificationServer = &notices;
  desktop.windows.places = false;
  desktop.windows.keeps = true;
  QComboBox* corner = settings(SettingsTab::quickAccess).page(SettingsTab::quickAccess)->findChild<QComboBox*>();
  ASSERT_NE(corner, nullptr);
  EXPECT_TRUE(corner->isEnabled());
  EXPECT_FALSE(withheldSentences(SettingsTab::quickAccess).contains("No window places here."));
  QStringList texts;
  for (QLabel* l : settings(SettingsTab::quickAccess).page(SettingsTab::quickAccess)->findChildren<QLabel*>())
    texts << l->text();
  EXPECT_FALSE(texts.join('\n').contains("notification")) << texts.join('\n').toStdString();
  EXPECT_EQ(f.model().desktop().abilities().cardWay(), CardWay::corner);

  // Until it does, the cards are its notifications and the corner is withheld.
  desktop.windows.keeps = false;
  EXPECT_EQ(f.model().desktop().abilities().cardWay(), CardWay::notification);
}

TEST_F(DesktopSessionFixture, WithheldFeaturesAreOfferedDisabledWithTheirSentence) {
  struct Case {
    SettingsTab tab;
    QString control;
    const char* sentence;
  } cases[] = {
      {SettingsTab::capture, "Scrolling captures", "No posted input here."},
      {SettingsTab::capture, "Capture buttons, panels and other parts of a window", "No element positions here."},
      {SettingsTab::capture, "Hide notifications", "No clean captures here."},
      {SettingsTab::capture, "Include the pointer", "No pointer drawn here."},
      {SettingsTab::recording, "Show clicks", "No global input here."},
      {SettingsTab::recording, "Write repro steps", "No global input here."},
      {SettingsTab::recording, "Hide desktop icons while recording", "No window kept below here."},
  };
  for (const Case& c : cases) {
    QCheckBox* box = control<QCheckBox>(c.tab, c.control);
    ASSERT_NE(box, nullptr) << c.control.toStdString();
    EXPECT_FALSE(box->isEnabled()) << c.control.toStdString();
    EXPECT_TRUE(withheldSentences(c.tab).contains(c.sentence)) << c.control.toStdString();
  }
  // Quick Access's corner, where the desktop places the cards itself.
  QComboBox* corner = settings(SettingsTab::quickAccess).page(SettingsTab::quickAccess)->findChild<QComboBox*>();
  ASSERT_NE(corner, nullptr);
  EXPECT_FALSE(corner->isEnabled());
  EXPECT_TRUE(withheldSentences(SettingsTab::quickAccess).contains("No window places here."));
  // The camera needs no window at a corner: it is drawn into the recording,
  // and Settings promises no dragging there.
  QCheckBox* camera = control<QCheckBox>(SettingsTab::recording, "Show the camera while recording");
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->isEnabled());
  QStringList recordingTexts;
  for (QLabel* l : settings(SettingsTab::recording).page(SettingsTab::recording)->findChildren<QLabel*>())
    recordingTexts << l->text();
  EXPECT_FALSE(recordingTexts.join('\n').contains("Drag it")) << recordingTexts.join('\n').toStdString();
  // A change of the settings doesn't turn them back on.
  f.change([](CapturePreferences& p) { p.captureModes.scrolling = true; });
  EXPECT_FALSE(control<QCheckBox>(SettingsTab::capture, "Scrolling captures")->isEnabled());

  // The palette offers them disabled, saying why; the shortcut says it too.
  // Clicks and keystrokes in recordings, whose switches Settings withholds, too.
  for (auto [id, sentence] : {std::pair{ActionID::captureScrolling, "No posted input here."},
                              std::pair{ActionID::captureElement, "No element positions here."},
                              std::pair{ActionID::toggleShowClicks, "No global input here."},
                              std::pair{ActionID::toggleShowKeystrokes, "No global input here."}}) {
    const AppAction* row = ActionCatalog::action(id);
    ASSERT_NE(row, nullptr);
    ActionAvailability a =
        ActionsInThisBuild::availability(*row, {}, f.model().preferences().actions, f.model().actions().notHere());
    EXPECT_EQ(a.kind, ActionAvailability::Kind::disabled) << id.rawValue;
    EXPECT_EQ(a.reason, sentence) << id.rawValue;
  }
  // Run as the palette runs them, they change nothing and say nothing.
  const RecordingPreferences before = f.model().preferences().recording;
  EXPECT_FALSE(f.model().actions().runIfEnabled(ActionID::toggleShowClicks, PaletteTarget{}));
  EXPECT_FALSE(f.model().actions().runIfEnabled(ActionID::toggleShowKeystrokes, PaletteTarget{}));
  EXPECT_EQ(f.model().preferences().recording.showClicks, before.showClicks);
  EXPECT_EQ(f.model().preferences().recording.showKeystrokes, before.showKeystrokes);
  f.model().capture().captureScrolling();
  f.model().capture().captureElement();
  ASSERT_EQ(f.alerts.shown.size(), 2u);
  EXPECT_EQ(f.alerts.shown[0].second, "No posted input here.");
  EXPECT_EQ(f.alerts.shown[1].second, "No element positions here.");
  EXPECT_EQ(f.surfaces.areaPicks + f.surfaces.elementPicks, 0);

  // Without the desktop, nothing is withheld.
  ModelFixture plain;
  QWidget* capture = [&] {
    plain.model().windows().showSettings(SettingsTab::capture);
    return static_cast<SettingsView*>(plain.model().windows().settingsWindow())->page(SettingsTab::capture);
  }();
  EXPECT_TRUE(capture->findChildren<QLabel*>("withheldOnThisDesktop").isEmpty());
}

// A desktop whose screenshots always hold the pointer says so by the pointer
// setting, rather than why it can't find the pointer.
TEST(DesktopSession, APointerTheDesktopAlwaysDrawsIsSaidByItsSetting) {
  FakeDesktop drawsIt = waylandLike();
  drawsIt.withholds[DesktopAbility::pointerLeftOut] = "The pointer is always in here.";
  ModelFixture f;
  f.desktop = &drawsIt;
  f.model().windows().showSettings(SettingsTab::capture);
  QWidget* page = static_cast<SettingsView*>(f.model().windows().settingsWindow())->page(SettingsTab::capture);
  QStringList sentences;
  for (QLabel* l : page->findChildren<QLabel*>("withheldOnThisDesktop")) sentences << l->text();
  EXPECT_TRUE(sentences.contains("The pointer is always in here.")) << sentences.join('|').toStdString();
  EXPECT_FALSE(sentences.contains("No pointer drawn here.")) << sentences.join('|').toStdString();
  for (QCheckBox* box : page->findChildren<QCheckBox*>())
    if (box->text() == "Include the pointer") {
      EXPECT_FALSE(box->isEnabled());
    }
}

// Where the desktop doesn't say where the pointer is, the full-screen choice
// that follows the pointer says which display it takes instead, and both
// choices stay; elsewhere it needs no word.
TEST(DesktopSession, TheDisplayWithThePointerSaysItIsThePrimaryWhereThePointerIsUnknown) {
  FakeDesktop wayland = waylandLike();
  for (FakeDesktop* desktop : {&wayland, static_cast<FakeDesktop*>(nullptr)}) {
    ModelFixture f;
    if (desktop != nullptr) f.desktop = desktop;
    f.model().windows().showSettings(SettingsTab::capture);
    QWidget* page = static_cast<SettingsView*>(f.model().windows().settingsWindow())->page(SettingsTab::capture);
    QStringList texts;
    for (QLabel* l : page->findChildren<QLabel*>()) texts << l->text();
    const bool said = texts.contains(
        "This desktop doesn't say where the pointer is, so \"Display with the pointer\" takes the primary display.");
    EXPECT_EQ(said, desktop != nullptr) << texts.join('|').toStdString();
    for (QComboBox* box : page->findChildren<QComboBox*>())
      if (box->findText("Display with the pointer") >= 0) {
        EXPECT_TRUE(box->isEnabled());
      }
  }
}

// Where the desktop takes the window itself, or no window can be taken, the
// window settings that couldn't apply say why and stay off; elsewhere they
// are there as ever.
TEST(DesktopSession, WindowSettingsThatCantApplySayWhy) {
  FakeDesktop noPicker = waylandLike();
  noPicker.withholds[DesktopAbility::windowShadow] = "No shadow choice here.";
  noPicker.withholds[DesktopAbility::windowPadding] = "No padding here.";
  FakeDesktop picker = waylandLike();
  picker.withholds[DesktopAbility::windowShadow] = "No shadow choice here.";
  struct Case {
    FakeDesktop* desktop;
    bool shadow, padding;
  } cases[] = {{&noPicker, false, false}, {&picker, false, true}, {nullptr, true, true}};
  for (const Case& c : cases) {
    ModelFixture f;
    if (c.desktop != nullptr) f.desktop = c.desktop;
    f.change([](CapturePreferences& p) { p.windowPadding = 16; });
    f.model().windows().showSettings(SettingsTab::capture);
    QWidget* page = static_cast<SettingsView*>(f.model().windows().settingsWindow())->page(SettingsTab::capture);
    QStringList sentences;
    for (QLabel* l : page->findChildren<QLabel*>("withheldOnThisDesktop")) sentences << l->text();
    EXPECT_EQ(sentences.contains("No shadow choice here."), !c.shadow) << sentences.join('|').toStdString();
    EXPECT_EQ(sentences.contains("No padding here."), !c.padding) << sentences.join('|').toStdString();
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
      if (box->text() == "Keep the window's shadow") {
        EXPECT_EQ(box->isEnabled(), c.shadow);
      }
    QComboBox* padding = page->findChild<QComboBox*>("windowPadding");
    ASSERT_NE(padding, nullptr);
    EXPECT_EQ(padding->isEnabled(), c.padding);
  }
}

TEST_F(DesktopSessionFixture, WindowCaptureWithoutAWindowListPicksAnotherWay) {
  // The desktop's own picker chooses the window.
  QImage window(120, 80, QImage::Format_RGB32);
  window.fill(qRgb(10, 200, 30));
  f.screen.desktopPicksWindows = true;
  f.screen.desktopPickedWindow = window;
  // Past the first run, whose guide asks the desktop first.
  f.change([](CapturePreferences& p) {
    p.windowPadding = 0;
    p.hasCompletedOnboarding = true;
  });
  f.model().capture().captureWindow();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  ASSERT_EQ(f.model().history().entries.size(), 1u);
  QImage saved(QString::fromStdString(f.model().history().entries[0].path));
  EXPECT_EQ(saved.size(), window.size());
  EXPECT_EQ(saved.pixel(60, 40), window.pixel(60, 40));
  EXPECT_EQ(f.surfaces.windowPicks, 0);
  EXPECT_FALSE(f.model().isPicking());

  // Cancelled there: nothing, and no alert.
  f.screen.desktopPickedWindow.reset();
  f.model().capture().captureWindow();
  EXPECT_EQ(f.model().history().entries.size(), 1u);
  EXPECT_TRUE(f.alerts.shown.empty());
  EXPECT_FALSE(f.model().isPicking());

  // No picker of the desktop's: an area is picked instead, the picker saying so.
  f.screen.desktopPicksWindows = false;
  f.surfaces.area = Rect(10, 10, 50, 40);
  f.model().capture().captureWindow();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.surfaces.areaPicks, 1);
  EXPECT_EQ(f.surfaces.windowPicks, 0);
  EXPECT_EQ(f.surfaces.lastPurpose, AreaPurpose::windowAsArea);
  ASSERT_EQ(f.model().history().entries.size(), 2u);
}

// A shortcut whose feature is off says which switch turns it on, and one
// whose feature this desktop withholds says why instead: never a key that
// nothing binds, with no word.
TEST_F(DesktopSessionFixture, AShortcutThatCantFireSaysWhy) {
  auto& view = *static_cast<ShortcutSettingsView*>(settings(SettingsTab::shortcuts).page(SettingsTab::shortcuts));
  auto reason = [&](const char* action) {
    auto* label = view.findChild<QLabel*>(QStringLiteral("reason.") + action);
    return label != nullptr && !label->isHidden() ? label->text() : QString();
  };
  EXPECT_EQ(reason("captureElement"), "No element positions here.");
  EXPECT_EQ(reason("captureScrolling"), "No posted input here.");
  EXPECT_EQ(reason("captureText"), "Turn on Capture Text in Settings, Capture.");
  // The bar's key works while the bar is off: it opens its switch, as it says.
  EXPECT_EQ(reason("captureBar"), "Turn on Capture bar in Settings, Capture. Until then this key opens that setting.");
  EXPECT_EQ(reason("captureArea"), "");
  f.change([](CapturePreferences& p) { p.captureModes.captureText = p.captureModes.captureBar = true; });
  EXPECT_EQ(reason("captureText"), "");
  EXPECT_EQ(reason("captureBar"), "");
}

TEST_F(DesktopSessionFixture, ShortcutsGoToTheDesktopsOwnBindingsAndFollowThem) {
  FakeDesktopKeyBindings bindings;
  desktop.way = DesktopBackend::ShortcutWay::desktopBindings;
  desktop.bindings = &bindings;
  auto& view = *static_cast<ShortcutSettingsView*>(settings(SettingsTab::shortcuts).page(SettingsTab::shortcuts));
  auto* add = view.findChild<QPushButton*>("desktopShortcuts");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Add to the test's key bindings");
  add->click();
  std::vector<std::string> ids;
  for (const auto& b : bindings.held) ids.push_back(b.id);
  // Every shortcut whose feature is on, those without a launcher action too,
  // the capture bar's (which opens Settings while the bar is off), then the
  // actions' own keys.
  EXPECT_EQ(ids, (std::vector<std::string>{"captureArea", "captureWindow", "captureFullScreen", "recordScreen",
                                           "captureSameArea", "showHistory", "captureBar", "sendToAgent",
                                           "action-commandPalette"}));
  EXPECT_EQ(bindings.held[5].command,
            "'" + (QCoreApplication::applicationDirPath() + "/Helpers/pictrove-intent").toStdString() +
                "' --shortcut showHistory");
  EXPECT_EQ(add->text(), "Remove from the test's key bindings");
  auto* added = view.findChild<QLabel*>("desktopShortcutsAdded");
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->text().contains("Pictrove: Capture Area: <Control><Shift>4")) << added->text().toStdString();

  // Changing a shortcut here changes the desktop's binding; clearing one removes it.
  f.change([](CapturePreferences& p) { p.hotkeys[HotkeyAction::captureArea] = *Hotkey::parsing("ctrl+alt+4"); });
  EXPECT_EQ(bindings.held[0].keys, "<Control><Alt>4");
  f.change([](CapturePreferences& p) { p.hotkeys.erase(HotkeyAction::captureArea); });
  EXPECT_EQ(bindings.held.size(), 8u);
  EXPECT_EQ(bindings.held[0].id, "captureWindow");
  // A feature turned on brings its shortcut's binding.
  f.change([](CapturePreferences& p) { p.measure.colorPicker = true; });
  ASSERT_EQ(bindings.held.size(), 9u);
  EXPECT_TRUE(std::any_of(bindings.held.begin(), bindings.held.end(), [](const auto& b) { return b.id == "pickColor"; }));
  f.change([](CapturePreferences& p) { p.measure.colorPicker = false; });
  EXPECT_EQ(bindings.held.size(), 8u);
  // So does an action's own switch: Delete Last Capture's key.
  f.change([](CapturePreferences& p) { p.deleteLastCapture = true; });
  EXPECT_TRUE(std::any_of(bindings.held.begin(), bindings.held.end(),
                          [](const auto& b) { return b.id == "action-deleteLastCapture"; }));
  f.change([](CapturePreferences& p) { p.deleteLastCapture = false; });
  EXPECT_EQ(bindings.held.size(), 8u);

  // Removed, the capture shortcuts go and the actions' own keys stay.
  add->click();
  ASSERT_EQ(bindings.held.size(), 1u);
  EXPECT_EQ(bindings.held[0].id, "action-commandPalette");
  EXPECT_EQ(add->text(), "Add to the test's key bindings");
  // Once removed, changes of the capture shortcuts add nothing.
  int writes = bindings.writes;
  f.change([](CapturePreferences& p) { p.hotkeys[HotkeyAction::captureArea] = *Hotkey::parsing("ctrl+shift+4"); });
  EXPECT_EQ(bindings.writes, writes);

  // A desktop that can't be written says why.
  bindings.refusal = "Those settings are read-only.";
  add->click();
  ASSERT_FALSE(f.alerts.shown.empty());
  EXPECT_EQ(f.alerts.shown.back().second, "Those settings are read-only.");
}

// GNOME runs the actions' own keys (the command palette, Delete Last Capture,
// Paste as Markdown) through its bindings whatever its list holds: with
// onboarding done and none of ours there yet, or only the capture shortcuts
// an earlier version added, they are added at start, and every key a window
// shows is one the desktop runs.
TEST_F(DesktopSessionFixture, OnGnomeTheActionsKeysAreBoundWhateverTheDesktopsListHolds) {
  for (bool capturesThere : {false, true}) {
    SCOPED_TRACE(capturesThere ? "the capture shortcuts there" : "an empty list");
    FakeDesktop gnome = waylandLike();
    FakeDesktopKeyBindings bindings;
    gnome.way = DesktopBackend::ShortcutWay::desktopBindings;
    gnome.bindings = &bindings;
    ModelFixture m;
    m.desktop = &gnome;
    m.hotkeys.refusal = "A Wayland desktop doesn't let programs take shortcuts for themselves.";
    m.change([](CapturePreferences& p) {
      p.hasCompletedOnboarding = true;
      p.deleteLastCapture = p.smartPaste = true;
    });
    StatusMenu::Uses tray = m.model().statusMenu();
    const DesktopShortcuts::Keys keys = tray.desktopShortcuts.keys(m.model().preferences());
    if (capturesThere) bindings.held = DesktopShortcuts::wanted(DesktopShortcuts::Keys(keys.global), "/old");
    // The start: the keys are asked of the desktop, then its bindings follow.
    m.model().registerHotkeys();
    tray.desktopShortcuts.followDesktopShortcuts();
    std::vector<std::string> commands;
    std::size_t shortcuts = 0;
    for (const auto& b : bindings.held) {
      if (DesktopShortcuts::isShortcutBinding(b)) ++shortcuts;
      else commands.push_back(b.id);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"action-commandPalette", "action-deleteLastCapture",
                                                  "action-pasteAsMarkdown"}));
    // The person's capture shortcuts go there only once added.
    EXPECT_EQ(shortcuts, capturesThere ? keys.global.size() : 0u);
    EXPECT_EQ(tray.desktopShortcuts.shortcutCommands().empty(), capturesThere);

    // Every key the tray and the palette show is bound.
    std::set<std::string> bound;
    for (const auto& b : bindings.held) bound.insert(b.keys);
    auto isBound = [&](const Hotkey& hotkey) {
      return bound.count(DesktopShortcut::gnomeAccelerator(hotkey).value_or("")) > 0;
    };
    const std::map<ActionID, Hotkey> shown = tray.desktopShortcuts.workingCommands();
    for (const ActionID& id : {ActionID::commandPalette, ActionID::pasteAsMarkdown, ActionID::deleteLastCapture}) {
      ASSERT_TRUE(shown.count(id)) << id.rawValue;
      EXPECT_TRUE(isBound(shown.at(id))) << id.rawValue;
    }
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = (m.saveFolder() / "Shot.png").string();
    CaptureHistory history;
    history.entries.push_back(entry);
    m.model().historyService().setHistory(history);
    QMenu menu;
    StatusMenu::fill(menu, tray);
    QStringList withKeys;
    for (QAction* a : menu.actions()) {
      if (!a->text().contains('\t')) continue;
      withKeys << a->text();
      std::optional<Hotkey> hotkey = Hotkey::parsing(a->text().section('\t', 1).toStdString());
      ASSERT_TRUE(hotkey) << a->text().toStdString();
      EXPECT_TRUE(isBound(*hotkey)) << a->text().toStdString();
    }
    EXPECT_TRUE(withKeys.contains("Delete Last Capture\tCtrl+Shift+Backspace")) << withKeys.join(", ").toStdString();
  }
}

TEST_F(DesktopSessionFixture, ElsewhereTheTabShowsTheCommandsToBind) {
  desktop.way = DesktopBackend::ShortcutWay::byHand;
  desktop.names = DesktopNames::parse("sway");
  auto& view = *static_cast<ShortcutSettingsView*>(settings(SettingsTab::shortcuts).page(SettingsTab::shortcuts));
  auto* lines = view.findChild<QLabel*>("desktopShortcutLines");
  ASSERT_NE(lines, nullptr);
  QString forwarder = QCoreApplication::applicationDirPath() + "/Helpers/pictrove-intent";
  EXPECT_TRUE(lines->text().contains("bindsym Ctrl+Shift+3 exec '" + forwarder + "' CaptureFullScreen"))
      << lines->text().toStdString();
  EXPECT_EQ(view.findChild<QPushButton*>("desktopShortcuts"), nullptr);
}

// The keys the tray's window shows beside its items, and the commands it
// lists to bind.
struct TrayWindowShortcuts {
  QStringList keys;
  QString commands;
};
TrayWindowShortcuts trayWindowShortcuts(AppModel& model) {
  StatusWindow window(model.statusMenu(), [&model] { return model.now(); });
  window.present();
  TrayWindowShortcuts shown;
  for (QAction* a : window.menu().actions())
    if (a->text().contains('\t')) shown.keys << a->text().section('\t', 1);
  if (auto* commands = window.findChild<QLabel*>("shortcutCommands")) shown.commands = commands->text();
  return shown;
}

// The first run's permission step is the desktop's own question: asking takes
// a still, which the desktop answers. Where the desktop runs its own key
// bindings, the welcome's first button (Return presses it, whichever button
// has the focus) adds the shortcuts there first, and says so. Until
// something runs them no window shows their keys: the tray's window lists
// the commands to bind instead.
TEST_F(DesktopSessionFixture, TheWelcomesFirstButtonAddsTheShortcutsAndAsksTheDesktop) {
  ReturnPressesDefault returnKey;
  qApp->installEventFilter(&returnKey);
  FakeDesktopKeyBindings bindings;
  desktop.way = DesktopBackend::ShortcutWay::desktopBindings;
  desktop.bindings = &bindings;
  f.hotkeys.refusal = "No keys here.";
  f.model().registerHotkeys();

  TrayWindowShortcuts before = trayWindowShortcuts(f.model());
  EXPECT_TRUE(before.keys.isEmpty()) << before.keys.join(", ").toStdString();
  const QString forwarder = QCoreApplication::applicationDirPath() + "/Helpers/pictrove-intent";
  EXPECT_TRUE(before.commands.contains("Ctrl+Shift+3: '" + forwarder + "' CaptureFullScreen"))
      << before.commands.toStdString();

  PermissionController& permission = f.model().permission();
  permission.showLaunchGuideIfNeeded();
  EXPECT_EQ(permission.guide().title, "Welcome to Pictrove");
  EXPECT_EQ(permission.guide().steps[0],
            "Click \"Allow Screen Sharing\". It also adds Pictrove's capture shortcuts to the test's key bindings; "
            "remove them there (the test's settings) or in Pictrove's Settings, Shortcuts.");
  EXPECT_EQ(permission.window()->buttonTitles(), (QStringList{"Later", "Allow Screen Sharing"}));
  QPushButton* later = nullptr;
  for (QPushButton* b : permission.window()->findChildren<QPushButton*>())
    if (b->text() == "Later") later = b;
  ASSERT_NE(later, nullptr);
  later->setFocus();
  int stills = f.screen.stillsTaken;
  QTest::keyClick(later, Qt::Key_Return);
  EXPECT_FALSE(f.model().preferences().hasCompletedOnboarding) << "Return pressed Later";
  ASSERT_EQ(bindings.held.size(), 9u);
  EXPECT_EQ(bindings.held[2].command, "'" + forwarder.toStdString() + "' CaptureFullScreen");
  EXPECT_EQ(f.screen.stillsTaken, stills + 1);
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::granted);
  EXPECT_EQ(permission.guide().title, "You're all set");
  // Only the keys GNOME's bindings now run: History's runs nothing there.
  const std::string message = permission.guide().message;
  EXPECT_NE(message.find("press Ctrl+Shift+4 to capture an area, Ctrl+Shift+5 for a window, Ctrl+Shift+3 for the "
                         "whole screen, Ctrl+Shift+2 for the same area again and Ctrl+Shift+6 to record."),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("Shift+Super+H"), std::string::npos) << message;

  TrayWindowShortcuts after = trayWindowShortcuts(f.model());
  EXPECT_TRUE(after.keys.contains("Ctrl+Shift+3")) << after.keys.join(", ").toStdString();
  EXPECT_TRUE(after.commands.isEmpty());
  qApp->removeEventFilter(&returnKey);
}

// "You're all set" only once the desktop said yes: while its own question
// is up, the welcome stays as it was, however often it looks again.
TEST_F(DesktopSessionFixture, TheWelcomeIsAllSetOnlyOnceTheDesktopAnswered) {
  PermissionController& permission = f.model().permission();
  permission.showLaunchGuideIfNeeded();
  ASSERT_EQ(permission.guide().title, "Welcome to Pictrove");
  PermissionWindow* window = permission.window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->waiting()->isVisibleTo(window));
  f.screen.holdStills = true;
  permission.perform(PermissionGuide::Action::requestAccess);
  ASSERT_TRUE(f.screen.heldStill) << "the desktop wasn't asked";
  // Said at once, and the button that asked takes no second press meanwhile.
  EXPECT_TRUE(window->waiting()->isVisibleTo(window)) << "no sign that the desktop is asked";
  EXPECT_EQ(window->waiting()->text().toStdString(),
            "Waiting for the desktop to ask whether Pictrove may see the screen\u2026");
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->isVisibleTo(window) && button->text() != "Later") {
      EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
  }
  // Longer than the guide's look again at the screen.
  QTest::qWait(PermissionController::pollMilliseconds + 500);
  EXPECT_EQ(permission.guide().title, "Welcome to Pictrove");
  EXPECT_NE(permission.access(), ScreenRecordingAccess::granted);
  std::exchange(f.screen.heldStill, nullptr)();
  EXPECT_FALSE(window->waiting()->isVisibleTo(window));
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::granted);
  EXPECT_EQ(permission.guide().title, "You're all set");
}

// Elsewhere nothing runs them: the welcome ends with the commands to bind,
// not keys that do nothing.
TEST_F(DesktopSessionFixture, WhereNothingRunsTheShortcutsTheWelcomeEndsWithTheCommands) {
  desktop.way = DesktopBackend::ShortcutWay::byHand;
  f.hotkeys.refusal = "No keys here.";
  f.model().registerHotkeys();
  PermissionController& permission = f.model().permission();
  permission.showLaunchGuideIfNeeded();
  EXPECT_EQ(permission.guide().steps[0], "Click \"Allow Screen Sharing\".");
  permission.perform(PermissionGuide::Action::requestAccess);
  ASSERT_EQ(permission.guide().title, "You're all set");
  const std::string message = permission.guide().message;
  EXPECT_EQ(message.find("Press Ctrl+Shift"), std::string::npos) << message;
  const std::string forwarder = QCoreApplication::applicationDirPath().toStdString() + "/Helpers/pictrove-intent";
  EXPECT_NE(message.find("\nCtrl+Shift+4: '" + forwarder + "' CaptureArea\n"), std::string::npos) << message;
}

// A desktop asked to bind the shortcuts (Plasma's shortcut service, a
// portal) answers later and may bind only some: no key shows before it
// answers, nor for one it didn't bind, and where it binds none the commands
// to bind by hand show instead.
TEST_F(DesktopSessionFixture, WhereTheDesktopIsAskedOnlyTheKeysItBoundShow) {
  desktop.way = DesktopBackend::ShortcutWay::taken;
  const Hotkey area = hotkeyActionDefaults().at(HotkeyAction::captureArea);
  std::set<Hotkey> all;
  for (const auto& [action, hotkey] : hotkeyActionDefaults()) all.insert(hotkey);
  struct Case {
    const char* what;
    std::set<Hotkey> unanswered, taken;
    bool bindsNone;
    bool areaShown, fullScreenShown, commands;
    const char* says;
  };
  const Case cases[] = {
      {"before it answers", all, {}, false, false, false, false, "hasn't said yet"},
      {"all but the area's", {}, {area}, false, false, true, false, "press Ctrl+Shift+5 for a window, Ctrl+Shift+3"},
      {"none of them", {}, {}, true, false, false, true, "CaptureArea"},
      {"all of them", {}, {}, false, true, true, false, "Press Ctrl+Shift+4 to capture an area"},
  };
  PermissionController& permission = f.model().permission();
  permission.showLaunchGuideIfNeeded();
  permission.perform(PermissionGuide::Action::requestAccess);
  ASSERT_EQ(permission.guide().title, "You're all set");
  for (const Case& c : cases) {
    f.hotkeys.unanswered = c.unanswered;
    f.hotkeys.takenByOthers = c.taken;
    f.hotkeys.refusal = c.bindsNone ? std::optional<std::string>("Nothing bound.") : std::nullopt;
    f.model().registerHotkeys();
    TrayWindowShortcuts shown = trayWindowShortcuts(f.model());
    EXPECT_EQ(shown.keys.contains("Ctrl+Shift+4"), c.areaShown) << c.what;
    EXPECT_EQ(shown.keys.contains("Ctrl+Shift+3"), c.fullScreenShown) << c.what;
    EXPECT_EQ(!shown.commands.isEmpty(), c.commands) << c.what;
    const std::string message = permission.guide().message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
    if (!c.areaShown && !c.commands) {
      EXPECT_EQ(message.find("Ctrl+Shift+4"), std::string::npos) << c.what;
    }
  }
}

// A "no" the desktop remembers is a refusal: a capture opens the guide in its
// denied state, whose one button has the desktop forget the answer and ask
// again.
TEST_F(DesktopSessionFixture, ARefusalOpensTheDeniedGuideWhichAsksAgain) {
  f.change([](CapturePreferences& p) { p.hasCompletedOnboarding = true; });
  f.screen.failure = CaptureError::permissionMissing();
  f.model().capture().captureFullScreen();
  PermissionController& permission = f.model().permission();
  ASSERT_NE(permission.window(), nullptr);
  EXPECT_TRUE(permission.window()->isVisible());
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::denied);
  EXPECT_EQ(permission.window()->titleText(), "Screenshots are turned off");
  EXPECT_EQ(permission.window()->buttonTitles(), (QStringList{"Later", "Ask Again"}));
  EXPECT_TRUE(f.alerts.shown.empty());

  // The desktop can't forget: it says why, and asks nothing.
  int stills = f.screen.stillsTaken;
  f.screen.forgetProblem = "The store is read-only.";
  permission.perform(PermissionGuide::Action::openSystemSettings);
  EXPECT_EQ(f.screen.answersForgotten, 1);
  EXPECT_EQ(f.screen.stillsTaken, stills);
  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(f.alerts.shown[0].second, "The store is read-only.");

  // It forgets, asks, and the person allows it this time.
  f.screen.forgetProblem.reset();
  f.screen.failure.reset();
  permission.perform(PermissionGuide::Action::openSystemSettings);
  EXPECT_EQ(f.screen.answersForgotten, 2);
  EXPECT_EQ(f.screen.stillsTaken, stills + 1);
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::granted);
  EXPECT_EQ(permission.window()->titleText(), "You're all set");
  // Then the screenshot that was asked for is taken, with the guide gone.
  EXPECT_FALSE(permission.window()->isVisible());
  EXPECT_TRUE(ModelFixture::files(f.saveFolder()).empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ModelFixture::files(f.saveFolder()).empty(); }, 5000));
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), 1u);
  // Allowed again later, with no guide up: nothing more is taken.
  permission.refresh();
  QTest::qWait(200);
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), 1u);
}

// Refused stills stop a recording only where recordings are made of them:
// a desktop that shares its screen for recordings apart asks as one starts.
TEST_F(DesktopSessionFixture, RefusedStillsStopOnlyRecordingsMadeOfThem) {
  alone.fakes.makeFrameSource = [] { return std::make_unique<UnavailableFrameSource>("No frames in this test."); };
  alone.fakes.makeAudioSource = [] { return std::make_unique<FakeAudioSource>(); };
  alone.change([](CapturePreferences& p) { p.hasCompletedOnboarding = true; });
  alone.fakes.screen.failure = CaptureError::permissionMissing();
  for (bool fromStills : {true, false}) {
    desktop.fromStills = fromStills;
    RecordingTarget display = RecordingTarget::wholeDisplay(alone.fakes.screen.displayList.front());
    std::optional<RecordingError> error = alone.recording().recorder().start(display);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, fromStills ? RecordingError::Kind::screenRecordingDenied : RecordingError::Kind::couldNotStart)
        << error->message();
    if (!fromStills) {
      EXPECT_NE(error->message().find("No frames in this test."), std::string::npos) << error->message();
    }
  }
}

// Launching Pictrove again where no tray shows it opens the tray menu's
// items in a window; an item runs as it does from the menu.
TEST_F(DesktopSessionFixture, TheTrayMenuInAWindow) {
  StatusWindow window(f.model().statusMenu(), [this] { return f.model().now(); });
  window.present();
  EXPECT_TRUE(window.isVisible());
  QStringList items;
  QToolButton* settingsItem = nullptr;
  for (QToolButton* b : window.findChildren<QToolButton*>()) {
    auto* keys = b->findChild<QLabel*>("itemShortcut");
    items << (keys ? b->text() + '\t' + keys->text() : b->text());
    if (b->text() == "Settings\u2026") settingsItem = b;
  }
  QStringList menuItems;
  for (QAction* a : window.menu().actions())
    if (a->isVisible() && !a->isSeparator()) menuItems << a->text().remove('&');
  EXPECT_EQ(items, menuItems);
  ASSERT_NE(settingsItem, nullptr) << items.join(", ").toStdString();
  settingsItem->click();
  EXPECT_FALSE(window.isVisible());
  ASSERT_NE(f.model().windows().settingsWindow(), nullptr);
  EXPECT_TRUE(f.model().windows().settingsWindow()->isVisible());
}

// Settings says what this desktop does with a new capture's card, and never
// promises the corner where the desktop places windows itself.
TEST_F(DesktopSessionFixture, QuickAccessSettingsSayWhatThisDesktopDoesWithACard) {
  struct Case {
    bool places, serverAnswers;
    const char* says;
    const char* never;
    const char* example;
  } cases[] = {
      {true, true, "Hover a thumbnail", "notification", "a thumbnail shows in the corner"},
      {false, true, "the desktop's notification", "Hover a thumbnail", "a notification with its thumbnail shows"},
      {false, false, "the desktop decides where", "notification", "a thumbnail shows where the desktop puts it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    FakeDesktop here = waylandLike();
    here.windows.places = c.places;
    FakeDesktopNotifications server;
    server.answers = c.serverAnswers;
    here.notificationServer = &server;
    ModelFixture m;
    m.desktop = &here;
    auto page = [&](SettingsTab tab) {
      m.model().windows().showSettings(tab);
      return static_cast<SettingsView*>(m.model().windows().settingsWindow())->page(tab);
    };
    QStringList texts;
    for (QLabel* label : page(SettingsTab::quickAccess)->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join('\n');
    EXPECT_TRUE(all.contains(c.says)) << all.toStdString();
    EXPECT_FALSE(all.contains(c.never)) << all.toStdString();
    auto* example = page(SettingsTab::general)->findChild<QLabel*>("screenshotExample");
    ASSERT_NE(example, nullptr);
    EXPECT_TRUE(example->text().contains(c.example)) << example->text().toStdString();
  }
}

// The person's click on an item is handed on while the window is still up:
// a desktop that guards the focus lets the window the item opens come to the
// front on it, once this one has gone.
TEST_F(DesktopSessionFixture, TheTrayWindowHandsTheClickOnBeforeItGoes) {
  std::vector<bool> visibleWhenHanded;
  StatusWindow window(f.model().statusMenu(), [this] { return f.model().now(); },
                      [&](QWindow& from) { visibleWhenHanded.push_back(from.isVisible() && &from == window.windowHandle()); });
  window.present();
  for (QToolButton* b : window.findChildren<QToolButton*>())
    if (b->text() == "Settings\u2026") b->click();
  EXPECT_EQ(visibleWhenHanded, std::vector<bool>{true});
  EXPECT_FALSE(window.isVisible());
}

// Where no tray holds the recording's controls, the desktop's notification
// does, quietly (no banner over what is recorded): the time recorded kept up
// to date, Pause or Resume and Stop, gone once the recording ends.
TEST_F(DesktopSessionFixture, WithoutATrayTheRecordingsControlsAreANotification) {
  f.makeFrameSource = [] { return std::make_unique<FakeFrameSource>(); };
  f.makeAudioSource = [] { return std::make_unique<FakeAudioSource>(); };
  f.change([](CapturePreferences& p) { p.recording.countdownSeconds = 0; });
  FakeDesktopNotifications notices;
  RecordingController& recorder = f.model().recording().recorder();
  RecordingNotice notice(recorder, notices, [this] { return f.model().now(); });
  EXPECT_TRUE(notices.shown.empty()) << "nothing before a recording";
  ASSERT_FALSE(recorder.start(RecordingTarget::wholeDisplay(f.screen.displayList.front())));
  // The time counts from the first picture.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.firstPicture().has_value(); }));
  QTest::qWait(50);
  auto labels = [&] {
    std::vector<std::string> out;
    if (const DesktopNotice* n = notices.only())
      for (const DesktopNotice::Action& a : n->actions) out.push_back(a.label);
    return out;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return notices.only() != nullptr; }, 2000));
  EXPECT_TRUE(notices.only()->quiet);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Pause", "Stop"}));
  f.now = f.now.adding(65);
  EXPECT_TRUE(QTest::qWaitFor([&] { return notices.only() != nullptr && notices.only()->body == "1:05"; }, 2500))
      << (notices.only() ? notices.only()->body : "none");

  notices.choose(notices.shown.begin()->first, "pause");
  EXPECT_TRUE(recorder.isPaused());
  ASSERT_NE(notices.only(), nullptr) << "shown again, changed";
  EXPECT_EQ(labels(), (std::vector<std::string>{"Resume", "Stop"}));
  EXPECT_EQ(notices.only()->title, "Recording paused");
  // Put away while it runs: back with the next second.
  notices.dismiss(notices.shown.begin()->first);
  EXPECT_TRUE(QTest::qWaitFor([&] { return notices.only() != nullptr; }, 2500));
  notices.choose(notices.shown.begin()->first, "resume");
  EXPECT_FALSE(recorder.isPaused());
  notices.choose(notices.shown.begin()->first, "stop");
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_TRUE(notices.shown.empty());
  for (int i = 0; i < 500 && recorder.isProcessing(); ++i) QTest::qWait(10);
}

// Every item of that window reads whole at the window's size, its keys
// (the menu's text after the tab) right-aligned beside it, as in the menu.
TEST_F(DesktopSessionFixture, EveryItemOfTheTrayWindowShowsWhole) {
  StatusWindow window(f.model().statusMenu(), [this] { return f.model().now(); });
  window.present();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int withKeys = 0;
  for (QToolButton* b : window.findChildren<QToolButton*>()) {
    SCOPED_TRACE(b->text().toStdString());
    const QFontMetrics metrics = b->fontMetrics();
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + metrics.horizontalAdvance(' ');
    const int text = metrics.horizontalAdvance(b->text()) + icon;
    // Where the keys begin, the title's room ends.
    int room = b->contentsRect().width();
    if (auto* keys = b->findChild<QLabel*>("itemShortcut")) {
      ++withKeys;
      EXPECT_GE(keys->width(), keys->sizeHint().width());
      EXPECT_TRUE(b->rect().contains(keys->geometry())) << keys->text().toStdString();
      room = keys->geometry().left() - b->contentsRect().left();
    }
    EXPECT_LE(text, room);
  }
  EXPECT_GT(withKeys, 0);
}

// While a recording runs the window shows what the tray's indicator does:
// the time recorded, kept up to date, and Pause or Resume and Stop, which
// work on the recording; Space pauses and resumes as the button turns. It
// says it shows in the recording, where nothing else of ours does.
TEST_F(DesktopSessionFixture, TheTrayStandInShowsTheRunningRecordingAndControlsIt) {
  f.makeFrameSource = [] { return std::make_unique<FakeFrameSource>(); };
  f.makeAudioSource = [] { return std::make_unique<FakeAudioSource>(); };
  f.change([](CapturePreferences& p) { p.recording.countdownSeconds = 0; });
  StatusWindow window(f.model().statusMenu(), [this] { return f.model().now(); });
  RecordingController& recorder = f.model().recording().recorder();
  ASSERT_FALSE(recorder.start(RecordingTarget::wholeDisplay(f.screen.displayList.front())));
  // The time counts from the first picture.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.firstPicture().has_value(); }));
  QTest::qWait(50);
  window.present();
  auto* elapsed = window.findChild<QLabel*>("recordingElapsed");
  auto* pause = window.findChild<QPushButton*>("pauseOrResume");
  auto* stop = window.findChild<QPushButton*>("stopRecording");
  ASSERT_TRUE(elapsed && pause && stop);
  EXPECT_EQ(pause->text(), "Pause");
  auto* recorded = window.findChild<QLabel*>("inTheRecording");
  ASSERT_NE(recorded, nullptr);
  EXPECT_TRUE(recorded->text().contains("shows in the recording")) << recorded->text().toStdString();
  EXPECT_TRUE(pause->hasFocus() || QApplication::focusWidget() == nullptr);
  f.now = f.now.adding(65);
  EXPECT_TRUE(QTest::qWaitFor([&] { return elapsed->text() == "1:05"; }, 2000)) << elapsed->text().toStdString();

  QTest::keyClick(pause, Qt::Key_Space);
  EXPECT_TRUE(recorder.isPaused());
  pause = window.findChild<QPushButton*>("pauseOrResume");
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->text(), "Resume");
  elapsed = window.findChild<QLabel*>("recordingElapsed");
  f.now = f.now.adding(30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return elapsed->text() == "Paused 1:05"; }, 2000)) << elapsed->text().toStdString();
  QTest::keyClick(pause, Qt::Key_Space);
  EXPECT_FALSE(recorder.isPaused());
  EXPECT_EQ(window.findChild<QPushButton*>("pauseOrResume")->text(), "Pause");

  window.findChild<QPushButton*>("stopRecording")->click();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_FALSE(window.isVisible());
  // Not recording: the menu's items alone.
  window.present();
  EXPECT_EQ(window.findChild<QPushButton*>("pauseOrResume"), nullptr);
  EXPECT_EQ(window.findChild<QLabel*>("recordingElapsed"), nullptr);
  EXPECT_EQ(window.findChild<QLabel*>("inTheRecording"), nullptr);
  for (int i = 0; i < 500 && recorder.isProcessing(); ++i) QTest::qWait(10);
}

// Where the desktop keeps no window below the others nor puts one at a
// corner, a recording gets neither the desktop cover, which would cover
// every window, nor the camera bubble's window, whatever the settings say:
// the camera is drawn into the recorded pictures instead.
TEST_F(DesktopSessionFixture, NoCoverAndNoBubbleWhereTheDesktopPlacesWindowsItself) {
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  alone.fakes.screen.wallpaper = picture;
  alone.change([](CapturePreferences& p) {
    p.recording.countdownSeconds = 0;
    p.recording.hideDesktopIcons = true;
    p.recording.camera.enabled = true;
  });
  RecordingStage& stage = alone.recording().stage();
  auto camera = std::make_shared<FakeCameraFeed::Log>();
  stage.makeCameraFeed = [camera](const std::string&) { return std::make_unique<FakeCameraFeed>(camera); };
  for (bool withheld : {false, true}) {
    SCOPED_TRACE(withheld);
    desktop.withholds.erase(DesktopAbility::windowPlacement);
    desktop.withholds.erase(DesktopAbility::windowStacking);
    if (withheld) desktop = waylandLike();
    bool ready = false;
    stage.prepare(RecordingTarget::wholeDisplay(alone.fakes.screen.displayList.front()), [&](bool ok) { ready = ok; });
    ASSERT_TRUE(ready);
    EXPECT_EQ(stage.cover() != nullptr, !withheld);
    EXPECT_EQ(stage.bubble() != nullptr, !withheld);
    EXPECT_EQ(stage.stampFeed() != nullptr, withheld);
    EXPECT_EQ(alone.recording().cameraStamp()->isShown(), withheld);
    stage.tearDown();
    EXPECT_FALSE(alone.recording().cameraStamp()->isShown());
  }
  EXPECT_EQ(camera->starts, 2);
  EXPECT_EQ(camera->stops, 2);
}

// A copy with none of our windows focused waits for a window of ours to
// get the focus (or a while), then is made; copies keep their order.
TEST(WaylandClipboard, ACopyWithoutFocusWaitsForAWindowOfOurs) {
  FakeClipboardWriter inner;
  WaylandClipboardWriter clipboard(inner);
  ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
  clipboard.copyText("first");
  clipboard.copyImage(QByteArray("png"), std::nullopt);
  EXPECT_EQ(inner.copies, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return inner.copies == 2; }, WaylandClipboardWriter::focusWaitMilliseconds + 2000));
  EXPECT_EQ(inner.text, "first");
  EXPECT_EQ(inner.png, QByteArray("png"));
  // The window that held the focus goes. Waited for, not slept on: a busy
  // machine may run the loop past a fixed wait without its timer firing.
  auto holderShown = [] {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->isVisible() && w->title() == "Pictrove" && w->width() == 1) return true;
    return false;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return !holderShown(); }, 5000));
}

// Whether the clipboard holds a copy is told once the copy was made, not
// when it was asked for: a copy still waiting for the focus isn't there yet,
// and one the desktop didn't take is told as such.
TEST(WaylandClipboard, WhetherTheCopyIsHeldIsToldOnceItWasMade) {
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken);
    // The window that held the focus for the copy before has gone.
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }, 2000));
    FakeClipboardWriter inner;
    inner.holds = taken;
    WaylandClipboardWriter clipboard(inner);
    clipboard.copyText("#2A7FD4");
    std::optional<bool> held;
    int copiesWhenTold = -1;
    clipboard.whenPlaced([&](bool h) {
      held = h;
      copiesWhenTold = inner.copies;
    });
    EXPECT_FALSE(held.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.has_value(); }, WaylandClipboardWriter::focusWaitMilliseconds + 2000));
    EXPECT_EQ(*held, taken);
    EXPECT_EQ(copiesWhenTold, 1);
  }
}

}  // namespace
}  // namespace pictrove
