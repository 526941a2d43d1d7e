/*
 * Drives a whole AppModel on the fixture's fakes and checks what ties its parts together: start
 * and quit, saved settings, history, search index and shortcuts. The fixture makes the model at
 * the first f.model() call, and f.change makes that call too, so whatever the model must read as
 * it starts has to be in place before either. Settings change through f.change, which hands an
 * edited copy to the model; effects are then read from the fakes, from the stored files or from
 * the model itself. Work done off the GUI thread has to be settled before its result is checked,
 * and f.end() takes the model down but leaves the folders for another start.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "App/AI/AIController.h"
#include "App/Capture/CaptureBarWindow.h"
#include "App/Editor/EditorWindows.h"
#include "App/Editor/EditorWindowController.h"
#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorWindow.h"
#include "App/History/HistoryService.h"
#include "App/Palette/CommandPalette.h"
#include "App/Pin/Pins.h"
#include <QSystemTrayIcon>

#include "App/Shell/AppDelegate.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Permission/PermissionController.h"
#include "App/Permission/PermissionWindow.h"
#include "App/Settings/WindowCoordinator.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

// Everything is made at the start or on its first use before the quit;
// taking the application down makes nothing, whatever is open.
TEST(AppModel, QuittingMakesNothingWhateverIsOpen) {
  struct Case {
    const char* name;
    bool everyWindow;
  };
  for (const Case& c : {Case{"only the cards and the tray", false}, Case{"every window open", true}}) {
    SCOPED_TRACE(c.name);
    ModelFixture f;
    std::vector<std::string> made;
    AppModel& model = f.model();
    // The fixture looks this hook up at each call, so setting it after the model is made still
    // works. Without it the model's own sayMadeWhileQuitting would be called and the list would
    // stay empty whatever happened.
    f.madeWhileQuitting = [&made](const char* what) { made.emplace_back(what); };
    f.change([](CapturePreferences& p) { p.captureModes.captureBar = true; });
    EditorWindows& editors = model.makeEditors();
    AppDelegate& delegate = model.makeDelegate();
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(model.shellWindows().quickAccess, nullptr);
    if (c.everyWindow) {
      editors.open(patternImage(120, 80), 1, std::nullopt, "Open at quit", std::nullopt);
      for (SettingsTab tab : SettingsTabs::shownOrder) model.windows().showSettings(tab);
      model.showHistory();
      model.palette().showFromMenuBar();
      model.captureBar().toggle();
      model.pins().pin(patternImage(60, 40), 1, "Pinned at quit");
      model.whatsNew().show();
      delegate.reopen();
      // Lets the work these windows queued for the event loop run first, so that the quit meets
      // them open and not half shown.
      ModelFixture::settle();
    }
    // The order is that of a real end: the quit is announced, the delegate closes down, then end()
    // destroys the model and stops the background lanes. The list is checked after all three, so
    // something made by a destructor counts as well.
    model.quitBegins();
    delegate.applicationWillTerminate();
    f.end();
    // The message is evaluated only when the check fails, and then the list has a first element,
    // so front() is never called on an empty list.
    EXPECT_TRUE(made.empty()) << made.front();
  }
}

// A signal's quit asks the editors as any quit does, but nobody may answer
// (a logout sends one): what each holds unsaved is kept first, in the state
// folder, and a second signal ends the run at once without losing it. The
// next start opens it in the editor again, not saved yet, and says so. An
// answered question lets the copies go.
TEST(AppModel, ASignalsQuitKeepsUnsavedEditsAndTheNextStartOpensThemAgain) {
  const QImage picture = patternImage(120, 80);
  for (bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "Don't save answered" : "a second signal");
    ModelFixture f;
    AppModel& model = f.model();
    EditorWindows& editors = model.makeEditors();
    AppDelegate& delegate = model.makeDelegate();
    delegate.applicationDidFinishLaunching();
    editors.open(picture, 1, std::nullopt, "Marked", std::nullopt);
    ASSERT_EQ(editors.controllers().size(), 1u);
    // A filled rectangle drawn on it, not saved.
    editors.controllers()[0]->session().edit([](AnnotationEditor& e) {
      // The drag fills the rectangle from (10, 10) to (60, 50). The pixel checks further down rely
      // on these numbers: (30, 30) lies inside it and must change, (100, 70) lies outside and must
      // stay as in the picture.
      e.setTool(AnnotationTool::rectangle);
      e.setFillsRectangles(true);
      e.pointerDown({10, 10}, 2);
      e.pointerDragged({60, 50}, false);
      e.pointerUp();
    });
    ASSERT_TRUE(editors.controllers()[0]->asksBeforeClosing());
    // A copy of the path, because it is still needed after f.end() has destroyed the model and the
    // editors it came from.
    const std::filesystem::path kept = editors.kept().folder();

    delegate.quitOnSignal();
    QApplication::processEvents();
    auto* question = editors.controllers()[0]->window()->findChild<QMessageBox*>(QStringLiteral("ClosePrompt"));
    ASSERT_NE(question, nullptr) << "nothing asked";
    // The copy is written on a lane of its own, so the folder is read only once that lane is idle.
    // The question is still open at this point, which shows that keeping does not wait for an
    // answer.
    ASSERT_TRUE(settleLanes({KeptEdits::lane}));
    EXPECT_EQ(ModelFixture::files(kept).size(), 1u) << "kept only once the question was left unanswered";
    if (answered) {
      // The button is found by its text, so a change of wording leaves the question unanswered and
      // the check for an empty folder fails.
      for (QAbstractButton* button : question->buttons())
        if (button->text() == "Don't save") button->click();
      QApplication::processEvents();
      ASSERT_TRUE(settleLanes({KeptEdits::lane}));
      EXPECT_TRUE(ModelFixture::files(kept).empty()) << "an answered question keeps nothing";
      // The answered case ends here. What follows is about a copy that outlives the run, and here
      // none is left.
      f.end();
      continue;
    }
    // The question is still unanswered when this second signal comes. The copy made after the
    // first one must survive it and the teardown below.
    delegate.quitOnSignal();
    ASSERT_TRUE(settleLanes({KeptEdits::lane}));
    model.quitBegins();
    delegate.applicationWillTerminate();
    f.end();
    const auto left = ModelFixture::files(kept);
    ASSERT_EQ(left.size(), 1u) << "the drawing is gone";
    // The file takes its name from the title the editor was opened with, and the next start takes
    // the name back from there: "Marked" becomes Marked.png and then the base name "Marked".
    EXPECT_EQ(left[0].filename(), "Marked.png");
    const QImage stored(QString::fromStdString(left[0].string()));
    EXPECT_NE(stored.pixel(30, 30), picture.pixel(30, 30)) << "kept without the drawing";
    EXPECT_EQ(stored.pixel(100, 70), picture.pixel(100, 70));

    // The next start.
    AppModel& again = f.model();
    // After end() the fixture's next model() call builds a new model on the same folders and the
    // same stored settings, which is what makes this a second start and not a fresh installation.
    EditorWindows& reopened = again.makeEditors();
    AppDelegate& next = again.makeDelegate();
    next.applicationDidFinishLaunching();
    // The editor need not be open when the launch returns, so events are served until it appears.
    // Indexing controllers() before that would read an empty list.
    ASSERT_TRUE(serveEventsUntil([&] { return !reopened.controllers().empty(); })) << "nothing opened again";
    EditorSession& session = reopened.controllers()[0]->session();
    EXPECT_TRUE(session.hasUnsavedChanges());
    EXPECT_EQ(session.baseName(), "Marked");
    // The drawing comes back as part of the base image, since what was kept is a flat picture: the
    // pixel inside the rectangle already has the fill before any annotation is added.
    EXPECT_EQ(session.baseImage().pixel(30, 30), stored.pixel(30, 30));
    ASSERT_FALSE(f.alerts.shown.empty());
    EXPECT_EQ(f.alerts.shown.back().second,
              "Pictrove ended before your edit of Marked was saved. It's open in the editor again, not saved yet.");
    ASSERT_TRUE(settleLanes({KeptEdits::lane}));
    // The kept file goes once the editor holds the picture again, although the edit is still
    // unsaved. A further start would otherwise open it a second time.
    EXPECT_TRUE(ModelFixture::files(kept).empty());
    again.quitBegins();
    next.applicationWillTerminate();
    f.end();
  }
}

// Where no tray holds the icon (as here) a start says that Pictrove runs and
// where its menu is; a first start leaves that to the welcome.
TEST(AppModel, AStartWithoutATraySaysWherePictroveIs) {
  // A precondition of the whole test: on a desktop with a tray the notice would not be due, so the
  // test stops here instead of failing later for a confusing reason.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  for (bool onboarded : {true, false}) {
    SCOPED_TRACE(onboarded ? "a later start" : "the first start");
    CapturePreferences stored;
    stored.hasCompletedOnboarding = onboarded;
    ModelFixture f({{std::string(CapturePreferences::defaultsKey), stored.toJson()}});
    AppModel& model = f.model();
    model.makeEditors();
    AppDelegate& delegate = model.makeDelegate();
    delegate.applicationDidFinishLaunching();
    const QString shown = model.desktopService().toast().currentMessage();
    if (onboarded) EXPECT_EQ(shown, AppDelegate::noTrayNotice());
    else EXPECT_NE(shown, AppDelegate::noTrayNotice());
    // The welcome opens in a turn of its own, once the rest of the start is done.
    PermissionController& permission = model.permission();
    EXPECT_EQ(permission.window(), nullptr);
    auto welcomed = [&] { return permission.window() && permission.window()->isVisible(); };
    // A later start must show no welcome, which can only be seen by waiting in vain, so that wait
    // is short. The first start returns as soon as the window is visible and has five seconds for
    // it.
    EXPECT_EQ(QTest::qWaitFor(welcomed, onboarded ? 300 : 5000), !onboarded);
    model.quitBegins();
    delegate.applicationWillTerminate();
    f.end();
  }
}

// The AI is there from the start, but its engines, its reader and the index
// file load only when something needs them: at start only with search on.
TEST(AppModel, TheAILoadsAtStartOnlyForSearch) {
  for (bool search : {false, true}) {
    SCOPED_TRACE(search ? "search on" : "search off");
    CapturePreferences stored;
    stored.ai.search = search;
    ModelFixture f({{std::string(CapturePreferences::defaultsKey), stored.toJson()}});
    int readersMade = 0;
    AppModel& model = f.model();
    // Set after the model is made on purpose. With search on, the AI has already loaded with the
    // ordinary reader, so the count stays 0; with search off, availability() below triggers the
    // load and the count becomes 1.
    f.makePageReader = [&readersMade] {
      ++readersMade;
      return makeThreadedPageReader();
    };
    ASSERT_TRUE(ModelFixture::settleFiles());
    EXPECT_EQ(model.ai().isLoaded(), search);
    model.ai().availability();
    EXPECT_TRUE(model.ai().isLoaded());
    EXPECT_EQ(readersMade, search ? 0 : 1) << "the reader is made once, as the AI loads";
  }
}

// Each row is one edit on a fresh model. An edit that changes nothing must neither save nor
// notify; a real one saves and notifies once, and asks for the shortcuts again only if it can
// alter which of them are registered.
TEST(AppModel, SettingsChangesSaveAndReRegisterOnlyWhenTheyMatter) {
  struct Case {
    const char* name;
    std::function<void(CapturePreferences&)> edit;
    bool saved;
    bool reRegisters;
  };
  const Case cases[] = {
      {"identical record", [](CapturePreferences&) {}, false, false},
      {"image format", [](CapturePreferences& p) { p.imageFormat = ImageFormat::jpeg; }, true, false},
      {"a global shortcut",
       [](CapturePreferences& p) { p.hotkeys[HotkeyAction::captureArea] = *Hotkey::parsing("ctrl+option+4"); }, true,
       true},
      {"self-timer", [](CapturePreferences& p) { p.captureModes.selfTimer = 5; }, true, true},
      {"capture bar switch", [](CapturePreferences& p) { p.captureModes.captureBar = true; }, true, true},
      {"an action switched off", [](CapturePreferences& p) { p.actions.set(ActionID::captureWindow, false); }, true,
       true},
      {"Explain This Error", [](CapturePreferences& p) { p.ai.explainErrors = true; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelFixture f;
    int calls = 0;
    QObject::connect(&f.model(), &AppModel::shortcutsChanged, [&] { ++calls; });
    QSignalSpy notified(&f.model().state(), &AppState::preferencesChanged);
    f.change(c.edit);
    // The fixture starts with an empty store, so a record being there at all means that this edit
    // was saved.
    EXPECT_EQ(f.defaults.record(CapturePreferences::defaultsKey).has_value(), c.saved);
    EXPECT_EQ(notified.count(), c.saved ? 1 : 0);
    EXPECT_EQ(calls, c.reRegisters ? 1 : 0);
  }

  // With nothing listening the change is still saved.
  ModelFixture f;
  f.change([](CapturePreferences& p) { p.captureModes.selfTimer = 3; });
  EXPECT_EQ(CapturePreferences::load(f.defaults).captureModes.selfTimer, 3);
}

// Fills the history under one limit, switches to another and counts what is left. What matters is
// whether the limit in effect changes, not whether the stored numbers do.
TEST(AppModel, RetentionRunsWhenTheEffectiveLimitChanges) {
  struct Case {
    std::int64_t fromLimit;
    bool fromUnlimited;
    std::int64_t toLimit;
    bool toUnlimited;
    std::size_t kept;  // of three entries
  };
  const Case cases[] = {
      {0, false, 1, false, 3},   // both count as one: nothing happens
      {1, false, 2, false, 2},
      {5, true, 5, true, 3},     // unlimited stays on
      {5, true, 1, false, 1},    // unlimited switched off
      {2, false, 2, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromLimit) + " → " + std::to_string(c.toLimit));
    ModelFixture f;
    f.change([&](CapturePreferences& p) {
      p.historyLimit = c.fromLimit;
      p.historyUnlimited = c.fromUnlimited;
      p.keepHistory = true;
    });
    CaptureHistory three;
    for (int i = 0; i < 3; ++i) {
      HistoryEntry e;
      e.id = Uuid::random();
      e.path = (f.folder.path() / ("shot" + std::to_string(i) + ".png")).string();
      e.date = Date{double(1000 + i)};
      // Put in front, because the history lists the newest first: shot2, shot1, shot0.
      three.entries.insert(three.entries.begin(), e);
    }
    // Setting the history does not trim it, even above the limit. The first row depends on that:
    // three entries stand under a limit of one, and going from 0 to 1 leaves all three.
    f.model().setHistory(three);
    f.change([&](CapturePreferences& p) {
      p.historyLimit = c.toLimit;
      p.historyUnlimited = c.toUnlimited;
    });
    EXPECT_EQ(f.model().history().entries.size(), c.kept);
  }
}

// The root's own wiring of the search index: the history's new and cleared
// captures and the settings' search switch reach the AI controller.
TEST(AppModel, TheHistoryAndTheSearchSwitchReachTheSearchIndex) {
  struct Reader final : CapturePageReader {
    std::vector<std::string>* asked;
    explicit Reader(std::vector<std::string>& list) : asked(&list) {}
    // Answers before it returns, so the tests below can look at the list and the index right after
    // a capture is remembered, without waiting.
    void read(const std::filesystem::path& path, std::function<void(PageReading)> done) override {
      asked->push_back(path.string());
      RecognizedLine line;
      line.text = "text of " + path.filename().string();
      done({PageReading::Outcome::read, RecognizedPage({line})});
    }
  };
  ModelFixture f;
  std::vector<std::string> asked;
  f.makePageReader = [&] { return std::make_unique<Reader>(asked); };
  f.change([](CapturePreferences& p) { p.ai.search = true; });
  ASSERT_TRUE(ModelFixture::settleFiles());
  auto remember = [&](const std::string& name) {
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = (f.saveFolder() / name).string();
    entry.kind = CaptureKind::screenshot;
    entry.date = f.now;
    f.model().historyService().remember(entry);
    return entry.path;
  };

  const std::string first = remember("First.png");
  EXPECT_EQ(asked, std::vector<std::string>{first});
  EXPECT_TRUE(f.model().ai().index().entry(first).has_value());

  f.change([](CapturePreferences& p) { p.ai.search = false; });
  EXPECT_TRUE(f.model().ai().index().entries()->empty());
  const std::string second = remember("Second.png");
  EXPECT_EQ(asked.size(), 1u) << "nothing is read while search is off";

  // Switched on again, what the history holds is read, newest first.
  f.change([](CapturePreferences& p) { p.ai.search = true; });
  // The first capture is read twice because switching search off emptied the index. Both entries
  // carry the same date, so the second comes before the first by its place in the history.
  EXPECT_EQ(asked, (std::vector<std::string>{first, second, first}));
  EXPECT_EQ(f.model().ai().index().entries()->size(), 2u);

  f.model().historyService().clearHistory();
  EXPECT_TRUE(f.model().ai().index().entries()->empty());
}

TEST(AppModel, StartsFromTheStoredSettingsAndTheHistoryWhoseFilesRemain) {
  TemporaryFolder scratch;
  std::filesystem::path kept = scratch.path() / "kept.png";
  // The content is no real picture; for this test the file only has to exist, while gone.png is
  // never written.
  std::ofstream(kept) << "png";
  CapturePreferences stored;
  stored.imageFormat = ImageFormat::heic;

  ModelFixture f({{std::string(CapturePreferences::defaultsKey), stored.toJson()}});
  CaptureHistory onDisk;
  for (const auto& path : {kept, scratch.path() / "gone.png"}) {
    HistoryEntry e;
    e.id = Uuid::random();
    e.path = path.string();
    onDisk.entries.push_back(e);
  }
  // Save gives a true value on failure, so false means the file is written. It has to be there
  // before f.model() is first called, since that call loads the history and waits for it.
  ASSERT_FALSE(HistoryStore(f.paths.historyFile()).save(onDisk));

  AppModel& model = f.model();
  EXPECT_EQ(model.preferences().imageFormat, ImageFormat::heic);
  ASSERT_EQ(model.history().entries.size(), 1u);
  EXPECT_EQ(model.history().entries[0].path, kept.string());
  // The file still lists the missing capture until the next save.
  EXPECT_EQ(HistoryStore(f.paths.historyFile()).load().entries.size(), 2u);
  EXPECT_FALSE(model.isPicking());
  // Both calls must give the same object: it is made on first use and then kept.
  EXPECT_EQ(&model.permission(), &model.permission());
  EXPECT_EQ(&model.windows(), &model.windows());
}

TEST(AppModel, RegistersTheShortcutsOfWhatIsSwitchedOn) {
  ModelFixture f;
  f.change([](CapturePreferences& p) {
    p.actions.set(ActionID::captureWindow, false);
    p.captureModes.captureText = true;
  });
  f.model().registerHotkeys();
  std::set<Hotkey> registered;
  for (const auto& [id, hotkey] : f.hotkeys.registered) registered.insert(hotkey);
  const auto& keys = f.model().preferences().hotkeys;
  EXPECT_TRUE(registered.count(keys.at(HotkeyAction::captureArea)));
  EXPECT_TRUE(registered.count(keys.at(HotkeyAction::captureText)));
  // A shortcut keeps its key in the settings while its action or feature is off, so at() finds it
  // here; it is just not registered.
  EXPECT_FALSE(registered.count(keys.at(HotkeyAction::captureWindow)));      // action off
  EXPECT_FALSE(registered.count(keys.at(HotkeyAction::captureScrolling)));   // feature off

  // A press runs the flow through the model.
  f.model().hotkeys().install();
  f.model().hotkeys().onAction = [&](HotkeyAction a) { f.model().perform(a); };
  // With no area set the fake picker would answer as cancelled. The pick is counted either way,
  // but this lets the flow go on as after a real choice.
  f.surfaces.area = Rect(0, 0, 10, 10);
  ASSERT_TRUE(f.hotkeys.press(1));
  ModelFixture::settle();
  EXPECT_EQ(f.surfaces.areaPicks, 1);
}

// The settings are untouched, so the bar is off. Its shortcut must then lead to the tab where it
// can be switched on instead of doing nothing.
TEST(AppModel, TheCaptureBarShortcutOpensSettingsWhileTheBarIsOff) {
  ModelFixture f;
  f.model().perform(HotkeyAction::captureBar);
  ASSERT_NE(f.model().windows().settingsWindow(), nullptr);
  EXPECT_TRUE(f.model().windows().settingsWindow()->isVisible());
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::capture);
}

}  // namespace
}  // namespace pictrove
