// The Quick Access cards on fakes: stacking, timing out, and what each card
// action does to the capture and to the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include <QAbstractButton>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QMenu>
#include <QApplication>

#include "App/Editor/EditorOpener.h"
#include "App/QuickAccess/QuickAccessCardView.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/QuickAccess/QuickAccessPanel.h"
#include "Core/Base/FilePath.h"
#include "Imaging/ImageExporter.h"
#include "Platform/Fake/FakeDesktopNotifications.h"
#include "App/Capture/CaptureService.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {
namespace {

// One opening as the editor received it. The flag tells the two ways of opening apart, since a
// missing file and history entry alone wouldn't show which method was called.
struct EditorCall {
  std::optional<std::filesystem::path> fileURL;
  std::string baseName;
  std::optional<Uuid> historyID;
  bool unsaved = false;
};

struct RecordedEditorOpener final : EditorOpener {
  std::vector<EditorCall> opened;
  void open(const QImage&, double, const std::optional<std::filesystem::path>& fileURL, const std::string& baseName,
            const std::optional<Uuid>& historyID) override {
    // Three values are given, so the flag keeps its default of false; the other method passes true
    // as the fourth.
    opened.push_back({fileURL, baseName, historyID});
  }
  void openUnsaved(const QImage&, double, const std::string& baseName) override {
    opened.push_back({std::nullopt, baseName, std::nullopt, true});
  }
};

// Keeps the title and drops the picture and scale, as the test checks just the name a pin gets.
struct FakePins final : CapturePins {
  std::vector<std::string> titles;
  void pin(const QImage&, double, const std::string& title) override { titles.push_back(title); }
};

// A screen of 1440 × 875 points and a second one to its right.
class QuickAccessTest : public ::testing::Test {
 protected:
  // The displays and preferences are in place before the controller is made. The desktop's
  // functions capture the fixture and read its members when called, so a test can change the card
  // way or the clipboard's files later and the next call sees it.
  void SetUp() override {
    f.screen.displayList = {DisplayInfo{1, Rect(0, 0, 1440, 875), 1}, DisplayInfo{2, Rect(1440, 0, 1000, 700), 1}};
    // A capture of the second display needs a picture of its own, in that display's size of 1000 ×
    // 700.
    f.screen.displayImages[2] = patternImage(1000, 700);
    f.screen.pointer = {700, 400};
    fx.change([](CapturePreferences& p) {
      p.quickAccessCorner = ScreenCorner::bottomRight;
      // Held until saved from the card.
      p.saveAutomatically = false;
    });
    QuickAccessController::Desktop desktop;
    // The whole display counts as usable, with no bar or dock taken off, so the expected positions
    // follow from the display size and the margins alone.
    desktop.visibleFrame = [](const DisplayInfo& d) { return d.frame; };
    // Stands in for asking the real clipboard: a test puts a path in the set to say that the
    // clipboard still names that file.
    desktop.clipboardNames = [this](const std::filesystem::path& p) { return clipboardFiles.count(p) != 0; };
    desktop.reveal = [this](const std::filesystem::path& p) { revealed.push_back(p); };
    desktop.beep = [] {};
    // Positions are compared right after a card shows or goes, so the tests count on cards being
    // in their final place at once.
    desktop.reduceMotion = true;
    // Asked through a function rather than stored as a value, so that one controller can go
    // through all the card ways within a test.
    desktop.way = [this] { return way; };
    desktop.notifications = &notices;
    controller = std::make_unique<QuickAccessController>(
        QuickAccessController::Uses{fx.state(), f.screen, fx.capture(), fx.windows}, desktop);
    // One flag for all the cards together, kept in order, so a test can check both the values and
    // how often the palette was told.
    controller->services.hoverChanged = [this](bool any) { paletteHover.push_back(any); };
    // The capture service reaches the cards and the editor through these plain pointers, which own
    // nothing. Without the first, a finished capture would have no cards to go to.
    fx.windows.quickAccess = controller.get();
    fx.windows.editor = &editor;
  }
  void TearDown() override {
    // The controller and the editor are declared after the fixture that points to them, so they
    // are destroyed before it. Clearing the pointers here keeps it from holding addresses of
    // objects that are gone.
    fx.windows.quickAccess = nullptr;
    fx.windows.editor = nullptr;
  }

  // A held screenshot, as the capture flow hands it to the cards.
  CaptureItem capture(int seed = 0) {
    // The seed varies the picture, so that captures within one test can differ from each other.
    f.screen.displayImages[1] = patternImage(1440, 875, seed);
    f.surfaces.area = Rect(10, 10, 40, 30);
    // The card isn't there yet when this returns. Both waits below have to finish before the
    // newest card is read, or the helper could hand back the card of the capture before.
    fx.capture().captureArea();
    EXPECT_TRUE(ModelFixture::settleScreenshots());
    f.settle();
    EXPECT_FALSE(lastShown().url.empty());
    return lastShown();
  }
  CaptureItem lastShown() {
    // The list runs from newest to oldest. With no card the result is an empty item, whose empty
    // path fails the check in the capture helper instead of reading the front of an empty list.
    auto items = controller->items();
    return items.empty() ? CaptureItem{} : items.front();
  }
  // Follows the panel pointer unchecked, so use it just for cards that have a window; one without
  // room on screen, or one shown as a notice, has none.
  QPoint position(const Uuid& id) { return controller->panel(id)->pos(); }
  // Finds a control by its object name and gives null if there is none of that name and type. Some
  // tests click a button without hovering first, so asking the view for its controls has to make
  // them when they don't exist yet. Pass QLabel for the hint, which is no button.
  template <typename T = QAbstractButton>
  T* control(const Uuid& id, const char* name) {
    return controller->view(id)->controls()->findChild<T*>(QString::fromLatin1(name));
  }

  // The cards alone on the capture service's fixture.
  CaptureServiceFixture fx;
  // A short name for the fakes inside the fixture above, which must stay declared first because
  // this reference binds to it.
  ModelFixture& f = fx.fakes;
  RecordedEditorOpener editor;
  std::unique_ptr<QuickAccessController> controller;
  std::set<std::filesystem::path> clipboardFiles;
  std::vector<std::filesystem::path> revealed;
  std::vector<bool> paletteHover;
  // How the desktop's rule says cards show, and its notification server.
  CardWay way = CardWay::corner;
  FakeDesktopNotifications notices;
};

// Follows the whole stack through a closed card, a changed corner and a change of display. The
// same cards stay up throughout, so each block builds on the positions the one before it left.
TEST_F(QuickAccessTest, CardsStackFromTheCornerAndCloseTheGap) {
  CaptureItem a = capture(1), b = capture(2), c = capture(3);
  // Newest in the corner; each older one a card height and 12 points higher.
  // Window-system y runs down from the screen's top: 875 - 16 - 148 = 711.
  EXPECT_EQ(position(c.id), QPoint(1204, 711));
  // The x is 1440 - 16 - 220 = 1204 for all three. Each step up is 148 + 12 = 160, so 711 becomes
  // 551 and then 391.
  EXPECT_EQ(position(b.id), QPoint(1204, 551));
  EXPECT_EQ(position(a.id), QPoint(1204, 391));
  // The middle card goes, and the oldest moves down one step from 391 to 551, while the newest
  // keeps the corner.
  controller->dismiss(b.id);
  EXPECT_EQ(position(a.id), QPoint(1204, 551));
  EXPECT_FALSE(controller->item(b.id));

  // The corner is read again at the next show, which moves the whole stack.
  fx.change([](CapturePreferences& p) { p.quickAccessCorner = ScreenCorner::topLeft; });
  // Still at the bottom right: changing the preference alone moves no card.
  EXPECT_EQ(position(c.id), QPoint(1204, 711));
  CaptureItem d = capture(4);
  EXPECT_EQ(position(d.id), QPoint(16, 16));
  // From a top corner the stack grows downwards, newest first: 16, then 16 + 160 = 176, then 336.
  EXPECT_EQ(position(c.id), QPoint(16, 176));
  EXPECT_EQ(position(a.id), QPoint(16, 336));

  // A capture on the second display takes every card there.
  f.screen.pointer = {1800, 300};
  f.screen.displayImages[2] = patternImage(1000, 700);
  fx.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  f.settle();
  CaptureItem e = lastShown();
  // That display is shorter: its top lies 875 - 700 points down.
  EXPECT_EQ(position(e.id), QPoint(1456, 191));
  // The left edge is 1440 + 16 = 1456. The newest card starts at 175 + 16 = 191, and this one is
  // the fourth in the stack, so it sits at 191 + 3 × 160 = 671.
  EXPECT_EQ(position(a.id), QPoint(1456, 671));
}

// Cards without room keep timing out, but hold neither a window nor a
// picture while off screen (captures piling up would pile up memory); one
// that gets a slot back shows again with its picture.
TEST_F(QuickAccessTest, CardsWithoutRoomLetGoOfTheirWindowAndPictureButStillTimeOut) {
  // A display this low has room for two cards, so four captures leave two of them without a slot.
  f.screen.displayList = {DisplayInfo{1, Rect(0, 0, 600, 400), 1}};
  f.screen.pointer = {100, 100};
  // Long enough for the checks to find the timers still running; the time out at the end is called
  // by hand rather than waited for.
  fx.change([](CapturePreferences& p) { p.quickAccessAutoDismiss = 5; });
  f.screen.displayImages[1] = patternImage(600, 400);
  f.surfaces.area = Rect(10, 10, 40, 30);
  std::vector<Uuid> ids;
  for (int i = 0; i < 4; ++i) {
    fx.capture().captureArea();
    EXPECT_TRUE(ModelFixture::settleScreenshots());
    ids.push_back(lastShown().id);
  }
  // Two fit: 16 + 148 + 12 + 148 <= 400 - 16.
  EXPECT_EQ(controller->panels().size(), 2u);
  // The two newest hold the slots. A third would need 324 + 12 + 148 + 16 = 500 points, more than
  // the 400 there are.
  EXPECT_TRUE(controller->panel(ids[3])->isVisible());
  EXPECT_TRUE(controller->panel(ids[2])->isVisible());
  for (int i : {0, 1}) {
    // No window, yet the card itself is still known with its timer running. Code that looks up a
    // panel must therefore expect null even for a card that exists.
    EXPECT_EQ(controller->panel(ids[i]), nullptr) << i;
    ASSERT_TRUE(controller->item(ids[i])) << i;
    EXPECT_FALSE(controller->item(ids[i])->thumbnail) << i;
    EXPECT_TRUE(controller->timerRunning(ids[i])) << i;
  }
  ASSERT_TRUE(controller->item(ids[3])->thumbnail);

  // Freeing a slot moves the third card into the corner and brings the second one back above it,
  // at x 364 and y 76. The first still has no room.
  controller->dismiss(ids[3]);
  ASSERT_NE(controller->panel(ids[1]), nullptr);
  EXPECT_TRUE(controller->panel(ids[1])->isVisible());
  EXPECT_EQ(position(ids[1]), QPoint(600 - 16 - 220, 400 - 16 - 148 - 12 - 148));
  // The picture was let go and has to be loaded again, which may finish after the window is up, so
  // this waits for it instead of checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return controller->item(ids[1])->thumbnail.has_value(); }, 10'000));
  EXPECT_TRUE(controller->view(ids[1])->item().thumbnail) << "the card draws its picture again";
  EXPECT_EQ(controller->panel(ids[0]), nullptr);

  // Timing out works without a window too. It saves the capture, while the card dismissed above
  // was discarded, so exactly one file is in the folder.
  controller->autoDismiss(ids[0]);
  EXPECT_FALSE(controller->item(ids[0]));
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), 1u);
}

// A burst of captures: every card shows once, newest in the corner, each
// window drawing its own card, and windows of cards that went are used again
// rather than made anew.
TEST_F(QuickAccessTest, ABurstShowsEachCardOnceInOrderInWindowsUsedAgain) {
  f.screen.displayList = {DisplayInfo{1, Rect(0, 0, 600, 400), 1}};
  f.screen.pointer = {100, 100};
  f.screen.displayImages[1] = patternImage(600, 400);
  // Collects the address of each window seen during the burst, to count afterwards how many
  // different ones served the seven cards.
  std::set<QuickAccessPanel*> windows;
  std::vector<Uuid> ids;
  for (int i = 0; i < 7; ++i) {
    fx.capture().captureFullScreen();
    ASSERT_TRUE(ModelFixture::settleScreenshots());
    f.settle();
    CaptureItem shown = lastShown();
    // An id seen before would mean that the newest card is still that of an earlier capture, so
    // the burst had lost one or shown it late.
    ASSERT_TRUE(std::find(ids.begin(), ids.end(), shown.id) == ids.end()) << "capture " << i << " shows a new card";
    ids.push_back(shown.id);
    for (QuickAccessPanel* panel : controller->panels()) windows.insert(panel);
  }
  // Two slots: the two newest, newest in the corner, each window with its card.
  std::vector<QuickAccessPanel*> panels = controller->panels();
  ASSERT_EQ(panels.size(), 2u);
  // Panels come in stack order, so the first is the one in the corner.
  EXPECT_EQ(panels[0], controller->panel(ids[6]));
  EXPECT_EQ(panels[1], controller->panel(ids[5]));
  EXPECT_EQ(position(ids[6]), QPoint(600 - 16 - 220, 400 - 16 - 148));
  EXPECT_EQ(position(ids[5]), QPoint(600 - 16 - 220, 400 - 16 - 148 - 12 - 148));
  for (int i : {5, 6}) {
    EXPECT_TRUE(controller->panel(ids[i])->isVisible()) << i;
    // A window used again must have let go of its former card, so the id it draws is compared as
    // well as its place.
    EXPECT_EQ(controller->view(ids[i])->item().id, ids[i]) << i;
  }
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(controller->item(ids[i])) << "card " << i << " still times out";
  // Two cards show at a time, but a third window comes into play while a new card arrives and an
  // old one gives up its slot. After that the three go round for the remaining captures.
  EXPECT_EQ(windows.size(), 3u) << "two slots and the one the newest card took over";

  // Dismissing the newest gives the next one its slot, in a window of its own.
  controller->dismiss(ids[6]);
  f.settle();
  // The card that had lost its window gets one back, and the one that was second moves down into
  // the corner.
  ASSERT_NE(controller->panel(ids[4]), nullptr);
  EXPECT_EQ(controller->view(ids[4])->item().id, ids[4]);
  EXPECT_EQ(position(ids[5]), QPoint(600 - 16 - 220, 400 - 16 - 148));
  EXPECT_EQ(position(ids[4]), QPoint(600 - 16 - 220, 400 - 16 - 148 - 12 - 148));
}

// A capture takes our windows off screen and puts them back after: a card
// closed meanwhile stays closed, and its window serves the next card.
TEST_F(QuickAccessTest, AWindowPutBackAfterACaptureStaysHiddenOnceItsCardWent) {
  CaptureItem a = capture(1);
  QuickAccessPanel* window = controller->panel(a.id);
  ASSERT_NE(window, nullptr);
  // Hiding and showing the window by hand does what a capture does around its shot. The card is
  // dismissed in between, so the later show asks for a window that has no card any more.
  window->hide();
  controller->dismiss(a.id);
  window->show();
  // The window has to refuse that show by itself, as the caller that puts windows back doesn't
  // know which cards went.
  EXPECT_FALSE(window->isVisible());
  f.settle();

  CaptureItem b = capture(2);
  // The same window object serves the next card. It must be visible again, so the refusal above
  // lasts just as long as the window is without a card.
  EXPECT_EQ(controller->panel(b.id), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(controller->view(b.id)->item().id, b.id);
  EXPECT_EQ(position(b.id), QPoint(1204, 711));
}

TEST_F(QuickAccessTest, TheTimerPausesWhileHoveredAndRestartsInFull) {
  CaptureItem off = capture();
  // Zero turns the time out off rather than closing the card at once. This card therefore stays up
  // through the rest of the test and adds no saved file of its own.
  EXPECT_FALSE(controller->timerRunning(off.id)) << "0 seconds: the card stays until closed";

  fx.change([](CapturePreferences& p) { p.quickAccessAutoDismiss = 1; });
  CaptureItem item = capture();
  EXPECT_TRUE(controller->timerRunning(item.id));
  // Goes through the view, as the real pointer would, so the check covers the path from view to
  // controller to palette.
  controller->view(item.id)->setHovering(true);
  EXPECT_FALSE(controller->timerRunning(item.id));
  EXPECT_EQ(controller->hoveredItem()->id, item.id);
  // Longer than the whole second the card has, so a timer that kept running under the pointer
  // would have closed it by now.
  QTest::qWait(1300);
  EXPECT_TRUE(controller->item(item.id)) << "a hovered card never times out";
  controller->view(item.id)->setHovering(false);
  EXPECT_TRUE(controller->timerRunning(item.id));
  // One change when the pointer came and one when it left, with nothing repeated in between.
  EXPECT_EQ(paletteHover, (std::vector<bool>{true, false}));

  // It runs out a full second after the pointer left, saving the capture.
  QTest::qWait(600);
  // 600 of the 1000 milliseconds have passed since the pointer left, so the card must still be up.
  // The wait below leaves ample time for the rest, since timers can fire late.
  EXPECT_TRUE(controller->item(item.id));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->item(item.id); }, 2000));
  auto saved = ModelFixture::files(f.saveFolder());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().filename(), item.url.filename());
  // Saving moved the held file into the folder under the same name and left nothing behind at its
  // old path.
  EXPECT_FALSE(std::filesystem::exists(item.url));
}

// Both cards count as hovered here, which can happen when one is told of the pointer before the
// other has let it go. The newer wins, and once it is dismissed the answer falls back to the older
// rather than to nothing.
TEST_F(QuickAccessTest, HoveredItemIsTheNewestHoveredCard) {
  CaptureItem older = capture(1), newer = capture(2);
  controller->hover(older.id, true);
  controller->hover(newer.id, true);
  EXPECT_EQ(controller->hoveredItem()->id, newer.id);
  controller->dismiss(newer.id);
  EXPECT_EQ(controller->hoveredItem()->id, older.id);
  std::size_t calls = paletteHover.size();
  // A random id matches no card. Dismissing it must leave the palette untold, so the number of
  // calls is compared before and after.
  controller->dismiss(Uuid::random());
  EXPECT_EQ(paletteHover.size(), calls) << "an unknown card changes nothing";
}

TEST_F(QuickAccessTest, ClosingDiscardsAnUnsavedCaptureAndATimeOutSavesIt) {
  CaptureItem closed = capture(1);
  // The person closing a card means the capture isn't wanted, so its held file is deleted.
  control(closed.id, "dismiss")->click();
  ASSERT_FALSE(controller->item(closed.id)) << "dismissed";
  EXPECT_FALSE(std::filesystem::exists(closed.url));

  CaptureItem timed = capture(2);
  // Running out of time is no choice of the person's, so the capture is kept: it lands in the save
  // folder and the history entry names that saved path.
  controller->autoDismiss(timed.id);
  EXPECT_FALSE(controller->item(timed.id));
  auto saved = ModelFixture::files(f.saveFolder());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(fx.history().entries.front().path, saved.front().string());
}

TEST_F(QuickAccessTest, AFailedSaveAtTimeOutKeepsTheCardAndTheHeldFile) {
  std::filesystem::create_directories(f.paths.home);
  // A plain file where a parent folder is needed makes the save folder impossible to create, which
  // forces the save to fail without touching permissions.
  std::ofstream(f.paths.home / "a-file") << "not a folder";
  fx.change([this](CapturePreferences& p) { p.saveFolderPath = (f.paths.home / "a-file" / "Shots").string(); });
  CaptureItem item = capture();
  controller->autoDismiss(item.id);
  EXPECT_EQ(f.alerts.shown.size(), 1u) << "the save says why";
  // Closing the card now would lose the capture, as the held file is its only copy. The card
  // stays, still marked unsaved, so the person can save, copy or drag it later.
  ASSERT_TRUE(controller->item(item.id));
  EXPECT_FALSE(controller->item(item.id)->isSaved);
  EXPECT_TRUE(std::filesystem::exists(item.url));
  EXPECT_FALSE(controller->timerRunning(item.id)) << "no second alert on its own";
}

TEST_F(QuickAccessTest, CopyKeepsTheHeldFileWhileTheClipboardNamesIt) {
  CaptureItem item = capture();
  // The clipboard gets the held file itself, not a copy in the save folder, so the file must
  // outlive its card.
  control(item.id, "copy")->click();
  EXPECT_FALSE(controller->item(item.id)) << "the card closes";
  ASSERT_EQ(f.clipboard.file, item.url);
  EXPECT_TRUE(std::filesystem::exists(item.url));

  clipboardFiles.insert(item.url);
  // The test calls this in place of the desktop's signal. At each change the controller asks
  // whether the clipboard still names the files it kept, and deletes those it no longer does.
  controller->clipboardChanged();
  EXPECT_TRUE(std::filesystem::exists(item.url)) << "still offered";
  clipboardFiles.clear();
  controller->clipboardChanged();
  EXPECT_FALSE(std::filesystem::exists(item.url)) << "another copy replaced it";

  // The same for a capture the after-capture plan copied, closed from its card.
  CaptureItem delivered = capture(4);
  // Entered before the dismissal, because that is when the controller asks. Without it the held
  // file would be deleted at once, as for any other closed card.
  clipboardFiles.insert(delivered.url);
  controller->dismiss(delivered.id);
  EXPECT_TRUE(std::filesystem::exists(delivered.url));
  clipboardFiles.clear();
  controller->clipboardChanged();
  EXPECT_FALSE(std::filesystem::exists(delivered.url));

  // Whatever the clipboard holds when the program ends, the held file goes.
  CaptureItem last = capture(5);
  controller->copy(last.id);
  clipboardFiles.insert(last.url);
  // The clipboard still names the file, so this call keeps it and leaves it for the end of the
  // program.
  controller->clipboardChanged();
  EXPECT_TRUE(std::filesystem::exists(last.url));
  // The pointer goes first, so the windows don't point to a destroyed controller. Destroying it
  // then deletes the held file even though the clipboard names it.
  fx.windows.quickAccess = nullptr;
  controller.reset();
  EXPECT_FALSE(std::filesystem::exists(last.url));
}

TEST_F(QuickAccessTest, SaveKeepsTheCardForTheSavedFile) {
  // Long enough not to run out during the test, yet not zero, so that a running timer can be
  // checked after the save.
  fx.change([](CapturePreferences& p) { p.quickAccessAutoDismiss = 30; });
  CaptureItem item = capture();
  EXPECT_EQ(control<QLabel>(item.id, "hint")->text(), "Not saved yet. Drag, copy or save it");
  // The buttons are visible while the card is hovered. A held capture offers Save, and Show in
  // Folder stays hidden because there is no saved file to show.
  controller->view(item.id)->setHovering(true);
  EXPECT_TRUE(control(item.id, "save")->isVisible());
  EXPECT_FALSE(control(item.id, "reveal")->isVisible());
  controller->view(item.id)->setHovering(false);
  control(item.id, "save")->click();
  auto saved = controller->item(item.id);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->isSaved);
  // The card now points to the file in the save folder, under the name it had while held. A drag
  // or a copy after this uses the saved file.
  EXPECT_EQ(saved->url, f.saveFolder() / item.url.filename());
  EXPECT_TRUE(controller->timerRunning(item.id));
  QuickAccessCardView* view = controller->view(item.id);
  // The view holds an item of its own, so it has to be given the saved one; otherwise its hint and
  // buttons would still speak of a held file.
  EXPECT_EQ(view->item(), *saved);
  EXPECT_EQ(control<QLabel>(item.id, "hint")->text(), "Drag anywhere");
  view->setHovering(true);
  EXPECT_FALSE(control(item.id, "save")->isVisible());
  EXPECT_TRUE(control(item.id, "reveal")->isVisible());
  control(item.id, "reveal")->click();
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{saved->url});

  // Saving again moves nothing.
  controller->save(item.id);
  // The card is saved already, so a second save leaves one file rather than adding another under a
  // new name.
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), 1u);
}

TEST_F(QuickAccessTest, EditSavesFirstAndAFailedSaveOpensANewDocument) {
  CaptureItem item = capture(1);
  // The editor opens on the saved file, not the held one, so its changes can be written back
  // there. The card's id is also the id of the history entry, which ties the two together.
  control(item.id, "edit")->click();
  ASSERT_EQ(editor.opened.size(), 1u);
  EXPECT_EQ(editor.opened[0].fileURL, f.saveFolder() / item.url.filename());
  EXPECT_EQ(editor.opened[0].historyID, item.id);
  EXPECT_FALSE(editor.opened[0].unsaved);
  EXPECT_FALSE(controller->item(item.id));
  EXPECT_TRUE(std::filesystem::exists(f.saveFolder() / item.url.filename())) << "nothing discarded";

  std::ofstream(f.paths.home / "a-file") << "not a folder";
  fx.change([this](CapturePreferences& p) { p.saveFolderPath = (f.paths.home / "a-file" / "Shots").string(); });
  CaptureItem unsaved = capture(2);
  // The save fails on the folder that can't be made, but the edit goes on with the picture alone,
  // and the card closes because the editor now holds the capture.
  controller->edit(unsaved.id);
  ASSERT_EQ(editor.opened.size(), 2u);
  // No file to write back and no history entry: closing the editor asks.
  EXPECT_EQ(editor.opened[1].fileURL, std::nullopt);
  EXPECT_EQ(editor.opened[1].historyID, std::nullopt);
  EXPECT_TRUE(editor.opened[1].unsaved);
  // The new document is still named after the held file, without its extension.
  EXPECT_EQ(editor.opened[1].baseName, FilePath::stem(unsaved.url.filename().string()));
  EXPECT_FALSE(controller->item(unsaved.id));
}

// A card makes its buttons when the pointer first rests on it: most cards
// go without a hover, and a burst of captures would otherwise style a dozen
// buttons per card on the GUI thread.
TEST_F(QuickAccessTest, ACardMakesItsButtonsWhenFirstHovered) {
  std::vector<CaptureItem> items;
  for (int i = 0; i < 3; ++i) items.push_back(capture(i));
  // Looks at the view's children directly. The control helper asks for the controls, which would
  // make the very buttons that this check wants absent.
  for (const CaptureItem& item : items)
    EXPECT_TRUE(controller->view(item.id)->findChildren<QWidget*>().isEmpty()) << "nothing made before a hover";

  QuickAccessCardView* hovered = controller->view(items[1].id);
  hovered->setHovering(true);
  ASSERT_NE(control(items[1].id, "copy"), nullptr);
  EXPECT_TRUE(control(items[1].id, "copy")->isVisible());
  EXPECT_TRUE(control(items[1].id, "dismiss")->isVisible());
  // Leaving hides the buttons but doesn't remove them, so the helper still finds them and a second
  // hover has nothing to make.
  hovered->setHovering(false);
  EXPECT_FALSE(control(items[1].id, "copy")->isVisible());
  EXPECT_TRUE(controller->view(items[2].id)->findChildren<QWidget*>().isEmpty()) << "only the hovered card";

  // A switch changed before a card's first hover holds at that hover.
  fx.change([](CapturePreferences& p) { p.actions.set(ActionID::copy, false); });
  // This card had no buttons when the switch changed, so they must be made from the preferences as
  // they are now, not as they were when the card appeared.
  controller->view(items[0].id)->setHovering(true);
  EXPECT_FALSE(control(items[0].id, "copy")->isVisible());
  EXPECT_TRUE(control(items[0].id, "save")->isVisible());
}

TEST_F(QuickAccessTest, ButtonsFollowTheSwitchesAndTheFeaturesThatExist) {
  CaptureItem item = capture();
  QuickAccessCardView* view = controller->view(item.id);
  view->setHovering(true);
  // A button that was not made and one that is hidden both count as not shown, which is all that
  // the person can see.
  auto shown = [&](const char* name) {
    auto* b = control(item.id, name);
    return b != nullptr && b->isVisible();
  };
  EXPECT_TRUE(shown("copy"));
  EXPECT_TRUE(shown("save"));
  EXPECT_TRUE(shown("edit"));
  EXPECT_FALSE(shown("pin")) << "no pins yet";
  EXPECT_FALSE(shown("gif"));
  // These must be missing altogether rather than hidden, as nothing in this test has supplied what
  // they need yet.
  for (const char* optional : {"copyText", "translate", "askAI", "sendToAgent", "history", "beautify"})
    EXPECT_EQ(control(item.id, optional), nullptr) << optional;

  // A switch turned off hides its button at once.
  fx.change([](CapturePreferences& p) { p.actions.set(ActionID::edit, false); });
  EXPECT_FALSE(shown("edit"));

  // A feature that arrives shows at the card's next rendering.
  FakePins pins;
  // Features are plain fields of the controller and announce nothing when set. The check below
  // finds the card unchanged until it is rendered again.
  controller->services.pins = &pins;
  controller->services.showHistory = [] {};
  EXPECT_FALSE(shown("pin"));
  controller->render(item.id);
  controller->view(item.id)->setHovering(true);
  EXPECT_TRUE(shown("pin"));
  EXPECT_NE(control(item.id, "history"), nullptr);
  control(item.id, "pin")->click();
  // A pin is titled with the file name without its extension.
  EXPECT_EQ(pins.titles, std::vector<std::string>{FilePath::stem(item.url.filename().string())});
  EXPECT_TRUE(controller->item(item.id)) << "Pin keeps the card";
}

TEST_F(QuickAccessTest, OptionalButtonsKeepTheirOrderWhateverTheKind) {
  CaptureItem item = capture();
  // Most optional buttons exist because their handler is set, so every handler is filled with one
  // that does nothing, and the view is built by itself with no controller behind it.
  QuickAccessCardView::Actions all;
  auto none = [] {};
  all.copy = all.save = all.reveal = all.edit = all.gif = all.pin = all.dismiss = none;
  all.hover = [](bool) {};
  all.copyText = all.translate = all.copyTranscript = all.askAI = all.history = all.reproSteps = all.beautify =
      all.exportRecording = all.trim = none;
  all.sendToAgent = [](std::optional<Uuid>) {};
  // Changes the test's own copy; the card on the controller stays a screenshot.
  item.kind = CaptureKind::recording;
  QuickAccessCardView view(item, fx.state(), all);
  std::vector<QString> order;
  // Picks out the optional buttons by their width of 24, plus Send to Agent by its name. Qt lists
  // children in the order they were added, so a button made earlier or later shows up as a changed
  // order.
  for (QAbstractButton* b : view.controls()->findChildren<QAbstractButton*>(Qt::FindChildrenRecursively))
    if (b->width() == 24 || b->objectName() == "sendToAgent") order.push_back(b->objectName());
  const std::vector<QString> expected{"copyText", "translate", "copyTranscript", "reproSteps", "askAI",
                                      "sendToAgent", "history", "beautify", "trim"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(view.accessibleName(), "Recording " + QString::fromStdString(item.url.filename().string()));
}

// The arrow of Save GIF opens the sizes and Export; only the button's body
// saves at once.
TEST_F(QuickAccessTest, SaveGIFsArrowOpensTheSizesAndItsBodySaves) {
  // A view of its own with just the handlers this test needs. The item becomes a recording, for
  // which the card offers Save GIF.
  CaptureItem item = capture();
  item.kind = CaptureKind::recording;
  int saved = 0;
  std::vector<GIFPreset> presets;
  QuickAccessCardView::Actions actions;
  actions.gif = [&] { ++saved; };
  actions.gifPreset = [&](GIFPreset p) { presets.push_back(p); };
  actions.exportRecording = [] {};
  QuickAccessCardView view(item, fx.state(), actions);
  view.show();
  view.setHovering(true);
  auto* gif = view.findChild<QToolButton*>("gif");
  ASSERT_NE(gif, nullptr);
  ASSERT_TRUE(gif->isVisible());

  QStringList offered;
  // The menu runs a loop of its own: read it and choose from inside.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Without an open menu nothing is chosen, and the checks after the click fail on the empty
    // lists instead of crashing here.
    if (!menu) return;
    QAction* large = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      offered << a->text();
      // Compares the end of the label, so the entry may carry other words before the name of the
      // size.
      if (a->text().endsWith(QString::fromUtf8(title(GIFPreset::large).data()))) large = a;
    }
    if (large) large->trigger();
    // Ends the menu's own loop, without which the click below would not return.
    menu->close();
  });
  // Four pixels from the right edge falls on the arrow. The call returns after the menu has
  // closed, so the timer has to be set before it.
  QTest::mouseClick(gif, Qt::LeftButton, {}, QPoint(gif->width() - 4, gif->height() / 2));
  EXPECT_EQ(saved, 0) << "the arrow saved at once";
  EXPECT_EQ(presets, std::vector<GIFPreset>{GIFPreset::large});
  // One entry for each size and one for the export, with separators left out of the count.
  EXPECT_EQ(offered.size(), int(allCases<GIFPreset>().size()) + 1) << offered.join(", ").toStdString();
  EXPECT_TRUE(offered.contains("Export Recording\u2026"));

  // Six pixels from the left edge falls on the body, which saves once and adds no size to the one
  // chosen before.
  QTest::mouseClick(gif, Qt::LeftButton, {}, QPoint(6, gif->height() / 2));
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(presets.size(), 1u);
}

TEST_F(QuickAccessTest, ADragCarriesAFileOrNothing) {
  CaptureItem item = capture();
  QuickAccessCardView::Actions actions;
  QuickAccessCardView plain(item, fx.state(), actions);
  // The caller owns the data, so it goes into a smart pointer, and each reset below frees the data
  // of the drag before.
  std::unique_ptr<QMimeData> data(plain.dragData());
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls().front().toLocalFile().toStdString(), item.url.string());
  // The file travels alone, with no image beside it that a target could take instead.
  EXPECT_FALSE(data->hasImage());

  std::filesystem::path redacted = f.folder.path() / "redacted.png";
  std::ofstream(redacted) << "x";
  // A provider's file takes the place of the card's own, so what is dropped is the redacted file
  // and not the original capture.
  actions.dragProvider = [redacted] { return std::optional(redacted); };
  QuickAccessCardView provided(item, fx.state(), actions);
  data.reset(provided.dragData());
  EXPECT_EQ(data->urls().front().toLocalFile().toStdString(), redacted.string());

  std::filesystem::remove(item.url);
  actions.dragProvider = nullptr;
  QuickAccessCardView gone(item, fx.state(), actions);
  // With its file gone, the card offers no address at all rather than one that leads nowhere.
  data.reset(gone.dragData());
  EXPECT_TRUE(data->urls().isEmpty());
}

TEST_F(QuickAccessTest, ThePaletteRunsOnlyTheCardsOwnActions) {
  CaptureItem item = capture();
  for (const ActionID* id : {&ActionID::beautify, &ActionID::reproSteps, &ActionID::exportRecording,
                             &ActionID::trimRecording, &ActionID::compress})
    EXPECT_FALSE(controller->perform(*id, item.id)) << id->rawValue;
  // Works on a held capture too, whose card doesn't offer the button.
  EXPECT_TRUE(controller->perform(ActionID::showInFinder, item.id));
  EXPECT_EQ(revealed.size(), 1u);
  EXPECT_TRUE(controller->perform(ActionID::close, item.id));
  EXPECT_FALSE(controller->item(item.id));
  // The id is still a valid one, but its card has closed, so the action is refused instead of
  // running on the capture that went.
  EXPECT_FALSE(controller->perform(ActionID::copy, item.id)) << "the card is gone";
}

// Each way a desktop shows cards: a window kept above in the corner, a
// window the desktop places among the others, or the desktop's notification
// with no window of ours at all.
TEST_F(QuickAccessTest, ACardShowsAsTheDesktopsRuleSays) {
  struct Case {
    CardWay way;
    bool window, keptAbove, notice;
  };
  // The way is asked when a card shows, so one controller can go through all three. Each round
  // dismisses its card, which leaves no card or notice for the next.
  for (const Case& c : {Case{CardWay::corner, true, true, false}, Case{CardWay::placedByDesktop, true, false, false},
                        Case{CardWay::notification, false, false, true}}) {
    SCOPED_TRACE(int(c.way));
    way = c.way;
    CaptureItem item = capture(int(c.way));
    std::vector<CaptureItem> items = controller->items();
    ASSERT_FALSE(items.empty());
    const Uuid id = items.front().id;
    QuickAccessPanel* panel = controller->panel(id);
    EXPECT_EQ(panel != nullptr, c.window);
    if (panel != nullptr) {
      // Only the corner way asks to stay on top; where the desktop places the window, it is left
      // among the others. The two checks after this hold for both, so that a new card doesn't take
      // the keyboard from the program in use.
      EXPECT_EQ(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.keptAbove);
      EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
      EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    // A card shows as a window or as a notice, never as both.
    EXPECT_EQ(notices.shown.size(), c.notice ? 1u : 0u);
    controller->dismiss(id);
    EXPECT_TRUE(notices.shown.empty()) << "a card that goes takes its notice";
  }
}

TEST_F(QuickAccessTest, ANoticeCarriesThePictureAndTheCardsMainActions) {
  way = CardWay::notification;
  capture();
  const DesktopNotice* notice = notices.only();
  // Stops here if there isn't exactly the one notice, as the checks below read through the
  // pointer.
  ASSERT_NE(notice, nullptr);
  const CaptureItem item = controller->items().front();
  EXPECT_EQ(notice->title, "Screenshot");
  EXPECT_NE(notice->body.find(item.url.filename().string()), std::string::npos);
  EXPECT_FALSE(notice->picture.isNull());
  std::vector<std::string> labels;
  for (const DesktopNotice::Action& action : notice->actions) labels.push_back(action.label);
  // Held: nothing to show in a folder yet.
  EXPECT_EQ(labels, (std::vector<std::string>{"", "Copy", "Save", "Edit"}));
  EXPECT_FALSE(notice->quiet) << "a new capture is told";

  // The next capture is saved before its card shows, so Show in Folder takes the place of Save.
  fx.change([](CapturePreferences& p) { p.saveAutomatically = true; });
  struct Unsent final : AgentSending {
    void send(const std::filesystem::path&, double, const std::filesystem::path&, bool,
              const std::optional<Uuid>&) override {}
  } agents;
  controller->services.agents = &agents;
  capture(3);
  labels.clear();
  // The first notice is still up. The newest is the last one in the map, which is why the checks
  // read it from the back.
  ASSERT_EQ(notices.shown.size(), 2u);
  for (const DesktopNotice::Action& action : notices.shown.rbegin()->second.actions) labels.push_back(action.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"", "Copy", "Show in Folder", "Edit", "Send to Agent"}));

  // GNOME Shell draws three buttons: the card's first three, and the rest
  // through the click that opens the editor, which the notice says.
  notices.buttons = 3;
  struct Drawn {
    bool saved;
    std::vector<std::string> labels;
  } drawn[] = {{true, {"", "Copy", "Show in Folder", "Edit"}}, {false, {"", "Copy", "Save", "Edit"}}};
  // With Send to Agent there are four buttons for three places, both for a saved and for a held
  // capture. The last is left out, and the body names it instead.
  for (const Drawn& c : drawn) {
    SCOPED_TRACE(c.saved ? "saved" : "held");
    fx.change([&](CapturePreferences& p) { p.saveAutomatically = c.saved; });
    capture(c.saved ? 4 : 5);
    const DesktopNotice& shown = notices.shown.rbegin()->second;
    labels.clear();
    for (const DesktopNotice::Action& action : shown.actions) labels.push_back(action.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_NE(shown.body.find("Click it for Send to Agent in the editor."), std::string::npos) << shown.body;
  }
  // Three or fewer go as they are.
  controller->services.agents = nullptr;
  capture(6);
  // The click and three buttons make four actions. The limit of three counts the buttons alone, so
  // nothing is left out and the body has no hint.
  EXPECT_EQ(notices.shown.rbegin()->second.actions.size(), 4u);
  EXPECT_EQ(notices.shown.rbegin()->second.body.find("Click it"), std::string::npos);
  notices.buttons.reset();
}

// A recording's card is the desktop's notice here, whose buttons are the
// card's first three: the notice says that the rest of the card's actions
// are in its card, and a click on it opens the card as a window, with every
// one of them.
TEST_F(QuickAccessTest, ARecordingsNoticeOpensItsCardWithEveryAction) {
  way = CardWay::notification;
  notices.buttons = 3;
  // Does nothing when asked to work on a recording. Whether it has repro steps can be switched
  // between the cases, to see the notice and the card follow.
  struct Tools final : RecordingTools {
    void saveGIF(const std::filesystem::path&, GIFPreset) override {}
    void exportRecording(const std::filesystem::path&) override {}
    void trim(const std::filesystem::path&) override {}
    bool hasReproSteps(const std::filesystem::path&) const override { return steps; }
    void showReproSteps(const std::filesystem::path&) override {}
    bool steps = true;
  } tools;
  controller->services.recordings = &tools;
  controller->services.showHistory = [] {};
  fx.change([](CapturePreferences& p) { p.recording.trimBeforeSaving = true; });
  // The last column is the sentence the notice must contain. Trim and Repro Steps drop out of it
  // when they don't apply, and the list still ends with its "and".
  struct Case {
    bool trimming, steps;
    const char* says;
  } cases[] = {
      {true, true, "Click it for GIF sizes, Export Recording, Trim, Repro Steps and History in its card."},
      {false, false, "Click it for GIF sizes, Export Recording and History in its card."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    fx.change([&](CapturePreferences& p) { p.recording.trimBeforeSaving = c.trimming; });
    tools.steps = c.steps;
    // Built by hand and given straight to the controller, as no recording is made here. It is
    // marked saved and its file is written, so the notice offers Show in Folder.
    CaptureItem item;
    item.id = Uuid::random();
    item.url = f.saveFolder() / "Demo.mp4";
    std::filesystem::create_directories(f.saveFolder());
    std::ofstream(item.url) << "mp4";
    item.kind = CaptureKind::recording;
    item.isSaved = true;
    controller->show(item);
    const DesktopNotice& notice = notices.shown.rbegin()->second;
    std::vector<std::string> labels;
    for (const DesktopNotice::Action& action : notice.actions) labels.push_back(action.label);
    // Save GIF is the third and last button with room, so its sizes and the export can be reached
    // just through the card.
    EXPECT_EQ(labels, (std::vector<std::string>{"", "Copy", "Show in Folder", "Save GIF"}));
    EXPECT_NE(notice.body.find(c.says), std::string::npos) << notice.body;
    EXPECT_EQ(controller->panel(item.id), nullptr);

    // Plays the person's click on the notice itself. For a recording it opens the card as a
    // window, where a screenshot's would open the editor.
    notices.choose(notices.shown.rbegin()->first, "default");
    QuickAccessPanel* panel = controller->panel(item.id);
    ASSERT_NE(panel, nullptr) << "the click opened no card";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the desktop places it";
    EXPECT_TRUE(revealed.empty()) << "the click opened the folder instead";
    auto* gif = control<QToolButton>(item.id, "gif");
    ASSERT_NE(gif, nullptr);
    QStringList sizes;
    // The menu's entries can be read without opening it, so no loop of its own has to be got round
    // here.
    for (QAction* a : gif->menu()->actions())
      if (!a->isSeparator()) sizes << a->text();
    EXPECT_EQ(sizes.size(), int(allCases<GIFPreset>().size()) + 1) << sizes.join(", ").toStdString();
    EXPECT_TRUE(sizes.contains("Export Recording\u2026"));
    EXPECT_NE(control(item.id, "history"), nullptr);
    // The buttons on the card must match what the notice promised: each is there when its case has
    // the feature and missing when it doesn't.
    EXPECT_EQ(control(item.id, "trim") != nullptr, c.trimming);
    EXPECT_EQ(control(item.id, "reproSteps") != nullptr, c.steps);
    controller->dismiss(item.id);
  }
  notices.buttons.reset();
}

// What the person chooses in a notice runs on its card; a notice put away
// loses nothing held, and an answer the notice didn't offer does nothing.
TEST_F(QuickAccessTest, ANoticesAnswersRunOnItsCard) {
  way = CardWay::notification;
  struct Case {
    std::string key;
    bool cardStays, saved, copied, edited;  // saved: the card's capture, or the one opened in the editor
  };
  // Copy closes the card and leaves the capture unsaved, while Save keeps the card. The click
  // opens the editor, which saves first. The last three keys aren't offered by this notice, so
  // card and capture stay as they were.
  const std::vector<Case> cases{
      {"copy", false, false, true, false},   {"save", true, true, false, false},
      {"default", false, true, false, true}, {"close", true, false, false, false},
      {"pin", true, false, false, false},    {"", true, false, false, false},
  };
  int seed = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    capture(++seed);
    const CaptureItem item = controller->items().front();
    const std::size_t opened = editor.opened.size();
    // Cleared for each case, or the file from the copy case could still be there when a later one
    // is checked.
    f.clipboard.file.reset();
    notices.choose(notices.shown.rbegin()->first, c.key);
    EXPECT_EQ(controller->item(item.id).has_value(), c.cardStays);
    // A card that is still up says itself whether it is saved. If it has gone, an editor opened
    // since the answer and given a file proves the save; after a copy there is neither, so the
    // result is false.
    const bool saved = controller->item(item.id) ? controller->item(item.id)->isSaved
                                                 : editor.opened.size() > opened && editor.opened.back().fileURL;
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(f.clipboard.file == item.url, c.copied);
    EXPECT_EQ(editor.opened.size() > opened, c.edited);
    // Removes what the answer left up, so the next case finds its own card at the front and its
    // own notice at the back.
    if (controller->item(item.id)) controller->autoDismiss(item.id);
  }

  capture(30);
  const CaptureItem put = controller->items().front();
  const std::size_t savedBefore = ModelFixture::files(f.saveFolder()).size();
  // Putting the notice away differs from closing the card: the capture isn't discarded but saved,
  // which adds one file to the count taken before.
  notices.dismiss(notices.shown.rbegin()->first);
  EXPECT_FALSE(controller->item(put.id));
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), savedBefore + 1) << "saved, as when its time is up";

  capture(31);
  const CaptureItem timed = controller->items().front();
  // The other way round: the card goes first, and its notice must not stay behind offering actions
  // for a card that no longer exists.
  controller->autoDismiss(timed.id);
  EXPECT_TRUE(notices.shown.empty()) << "its time up, the notice goes too";
}

}  // namespace
}  // namespace pictrove
