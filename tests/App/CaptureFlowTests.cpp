/*
 * Drives the screenshot flows from the request to the finished file, on fakes for the screen, the
 * pickers, the clipboard and the alerts. A test sets what the person would pick or what the screen
 * would answer, starts a capture, and lets the writing finish with settleScreenshots(), or
 * settleFiles() for the history, before it reads the folders. Tests of single flows use the
 * capture service's own fixture. Those about shortcuts waiting their turn and about the permission
 * window need the whole model, since the picking state, the queue of presses and the notices are
 * reached through it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "App/Permission/PermissionController.h"
#include "App/Permission/PermissionWindow.h"
#include "Core/Capture/RememberedArea.h"
#include "App/Capture/CaptureService.h"
#include "App/Capture/CapturePresses.h"
#include "App/Shell/DesktopService.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {
namespace {

// The fakes' clock stands still, so captures under the default pattern share this name and later
// ones get a number after it.
constexpr const char* shotName = "Screenshot 2026-06-12 at 03.22.47.png";

QImage loaded(const std::filesystem::path& file) { return QImage(QString::fromStdString(file.string())); }

TEST(CaptureFlows, AreaCaptureSavesExactlyThePickedPixelsAndRemembersThem) {
  CaptureServiceFixture f;
  f.fakes.surfaces.area = Rect(10, 20, 100, 50);
  f.capture().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());

  std::filesystem::path saved = f.fakes.saveFolder() / shotName;
  ASSERT_EQ(ModelFixture::files(f.fakes.saveFolder()), std::vector{saved});
  // Compared with the same cut from the fake display's picture, so a shift by one pixel or a wrong
  // size fails.
  EXPECT_TRUE(samePixels(loaded(saved), f.fakes.screen.displayImages[1].copy(10, 20, 100, 50)));
  EXPECT_FALSE(f.isPicking());
  // One hide and one show: our own windows leave for the capture and come back once.
  EXPECT_EQ(f.fakes.surfaces.hides, 1);
  EXPECT_EQ(f.fakes.surfaces.shows, 1);

  // Remembered with the history's own copy, on the clipboard as PNG and file.
  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_EQ(f.history().entries.size(), 1u);
  const HistoryEntry& entry = f.history().entries.front();
  EXPECT_EQ(entry.path, saved.string());
  EXPECT_EQ(entry.pixelWidth, 100);
  EXPECT_EQ(entry.pixelHeight, 50);
  ASSERT_TRUE(entry.copyPath);
  EXPECT_TRUE(std::filesystem::exists(*entry.copyPath));
  EXPECT_EQ(std::filesystem::path(*entry.copyPath).parent_path(), f.fakes.paths.historyFolder());
  ASSERT_TRUE(ModelFixture::settleFiles());
  // Read from disk by a new store, to show that the entry was saved and isn't just in memory. The
  // settling above has to come first.
  EXPECT_EQ(HistoryStore(f.fakes.paths.historyFile()).load(), f.history());
  EXPECT_EQ(f.fakes.clipboard.file, saved);
  // The clipboard holds encoded PNG bytes, so they are decoded and compared by pixels with the
  // saved file.
  EXPECT_TRUE(samePixels(QImage::fromData(f.fakes.clipboard.png, "PNG"), loaded(saved)));

  auto area = RememberedArea::load(f.fakes.defaults);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->rect, Rect(10, 20, 100, 50));
  EXPECT_TRUE(f.fakes.alerts.shown.empty());
}

TEST(CaptureFlows, NothingIsLeftBehindWhenThePersonCancels) {
  struct Case {
    const char* name;
    std::function<void(CaptureServiceFixture&)> arrange;
    std::function<void(CaptureService&)> run;
    // Whether an area is stored in spite of the cancel. In the area countdown the pick itself was
    // completed and the timer stopped afterwards, so the area is kept though no picture is made.
    bool areaRemembered;
  };
  const Case cases[] = {
      {"area picker", [](CaptureServiceFixture&) {}, [](CaptureService& s) { s.captureArea(); }, false},
      {"window picker", [](CaptureServiceFixture&) {}, [](CaptureService& s) { s.captureWindow(); }, false},
      {"area countdown",
       [](CaptureServiceFixture& f) {
         f.fakes.surfaces.area = Rect(0, 0, 50, 50);
         f.fakes.surfaces.countdownRunsOut = false;
       },
       [](CaptureService& s) { s.captureArea(5); }, true},
      {"full-screen countdown",
       [](CaptureServiceFixture& f) {
         f.fakes.surfaces.countdownRunsOut = false;
         // captureFullScreen gets no timer from its caller here, so the countdown to be stopped
         // comes from the preference.
         f.change([](CapturePreferences& p) { p.captureModes.selfTimer = 3; });
       },
       [](CaptureService& s) { s.captureFullScreen(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so that files, history or a remembered area from one can't
    // decide the next.
    CaptureServiceFixture f;
    c.arrange(f);
    c.run(f.capture());
    EXPECT_TRUE(ModelFixture::files(f.fakes.saveFolder()).empty());
    EXPECT_TRUE(ModelFixture::files(f.fakes.heldFolder()).empty());
    EXPECT_TRUE(f.history().entries.empty());
    EXPECT_FALSE(f.isPicking());
    EXPECT_EQ(f.fakes.clipboard.copies, 0);
    EXPECT_EQ(RememberedArea::load(f.fakes.defaults).has_value(), c.areaRemembered);
  }
}

TEST(CaptureFlows, OneCaptureAtATime) {
  ModelFixture f;
  f.surfaces.area = Rect(0, 0, 50, 50);
  // Stands for a capture under way. Direct calls to the service are then dropped without a picker
  // or a grab, and must not clear the flag that belongs to the running one.
  f.model().setPicking(true);
  f.model().capture().captureArea();
  f.model().capture().captureFullScreen();
  f.model().capture().captureSameArea();
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  EXPECT_EQ(f.screen.grabCount, 0);
  EXPECT_TRUE(f.model().isPicking());

  // A second press of the shortcut reaches the flow only after the first.
  f.model().setPicking(false);
  f.model().perform(HotkeyAction::captureArea);
  f.model().perform(HotkeyAction::captureArea);
  // perform() only queues the press, so nothing has been picked until events are served. Then both
  // run, one after the other, which makes two picks.
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  ModelFixture::settle();
  EXPECT_EQ(f.surfaces.areaPicks, 2);
}

// A shortcut pressed while a capture finishes by itself (the desktop still
// answering, say) waits its turn: three presses, three screenshots. One
// pressed while the person picks, or with too many waiting, doesn't start,
// and once the captures are over the short notice says which.
TEST(CaptureFlows, PressesDuringACaptureWaitTheirTurnOrAreSaidNotToHaveStarted) {
  ModelFixture f;
  auto told = [&] { return f.model().desktopService().toast().currentMessage().toStdString(); };
  f.model().setPicking(true);
  for (int press = 0; press < 3; ++press) f.model().perform(HotkeyAction::captureFullScreen);
  ModelFixture::settle();
  EXPECT_EQ(f.screen.grabCount, 0);
  // Clearing the flag is what lets the waiting presses go, so the three grabs follow from here.
  f.model().setPicking(false);
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.screen.grabCount, 3);
  EXPECT_EQ(told(), "");

  // The person picks: presses from the keys and from another road (the
  // desktop's binding) are left, and said to be once the pick is over.
  f.surfaces.pickerUp = true;
  f.model().setPicking(true);
  f.model().perform(HotkeyAction::captureWindow);
  f.model().presses().refusedWhilePicking(HotkeyAction::captureArea);
  f.model().perform(HotkeyAction::captureWindow);
  ModelFixture::settle();
  EXPECT_EQ(told(), "") << "said while our windows are hidden for the capture";
  f.surfaces.pickerUp = false;
  f.model().setPicking(false);
  ModelFixture::settle();
  // Capture Window was pressed twice but is named once, and the names stand in the order of their
  // first press.
  EXPECT_EQ(told(), "Capture Window and Capture Area didn't start: they were pressed while a capture waited for you.");

  f.model().setPicking(true);
  // The <= makes one press more than may wait: with a limit of 8 there are 9, of which 8 run and
  // the last is refused. Together with the 3 grabs from before that makes 11.
  for (std::size_t press = 0; press <= CapturePresses::mostWaiting; ++press)
    f.model().perform(HotkeyAction::captureFullScreen);
  f.model().setPicking(false);
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.screen.grabCount, 3 + int(CapturePresses::mostWaiting));
  // Refused presses are dropped for good: the two for a window didn't come back once the picker
  // was gone.
  EXPECT_EQ(f.surfaces.windowPicks, 0);
  EXPECT_EQ(told(), "Capture Full Screen didn't start: 8 captures were already waiting.");
}

TEST(CaptureFlows, TheSelfTimerCapturesTheScreenAsItIsWhenItEnds) {
  CaptureServiceFixture f;
  f.change([](CapturePreferences& p) { p.captureModes.selfTimer = 3; });
  f.fakes.surfaces.area = Rect(5, 5, 40, 30);
  QImage later = patternImage(400, 300, 99);
  // Swaps the screen's picture while the timer runs. Matching `later` in the saved file proves
  // that the pixels were taken at the end of the countdown and not at the pick.
  f.fakes.surfaces.duringCountdown = [&] { f.fakes.screen.displayImages[1] = later; };
  f.capture().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());

  ASSERT_EQ(f.fakes.surfaces.countdowns, (std::vector<std::vector<int>>{{3, 2, 1}}));
  auto saved = ModelFixture::files(f.fakes.saveFolder());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(samePixels(loaded(saved[0]), later.copy(5, 5, 40, 30)));

  // A timer given by the caller wins over the setting; same area ignores both.
  f.fakes.surfaces.countdowns.clear();
  f.capture().captureArea(5);
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.fakes.surfaces.countdowns, (std::vector<std::vector<int>>{{5, 4, 3, 2, 1}}));
  f.capture().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  // The 5-second countdown is still the only one on the list, so the same-area capture added none,
  // even with the preference at 3.
  EXPECT_EQ(f.fakes.surfaces.countdowns.size(), 1u);
}

TEST(CaptureFlows, TheAfterCapturePlanDecidesWhereTheFileGoes) {
  enum class Place { save, held, history };
  struct Case {
    AfterCaptureAction action;
    bool keepHistory;
    bool saveAutomatically;
    // The folder the picture must end up in. With plain copy nothing is saved for the person, so
    // the history's own copy serves as the file; without a history the holding folder has to take
    // it.
    Place place;
    bool copied;
    bool card;
  };
  const Case cases[] = {
      {AfterCaptureAction::quickAccess, true, true, Place::save, true, true},
      {AfterCaptureAction::quickAccess, true, false, Place::held, true, true},
      {AfterCaptureAction::copy, true, true, Place::history, true, false},
      {AfterCaptureAction::copy, false, true, Place::held, true, false},
      {AfterCaptureAction::save, true, true, Place::save, false, false},
      {AfterCaptureAction::copyAndSave, false, true, Place::save, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(toString(c.action)) + (c.keepHistory ? " with history" : " without history"));
    CaptureServiceFixture f;
    f.windows.quickAccess = &f.cards;
    const auto& cards = f.cards;
    f.change([&](CapturePreferences& p) {
      p.afterScreenshot = c.action;
      p.keepHistory = c.keepHistory;
      p.saveAutomatically = c.saveAutomatically;
    });
    f.capture().captureFullScreen();
    EXPECT_TRUE(ModelFixture::settleScreenshots());

    std::filesystem::path folder = c.place == Place::save   ? f.fakes.saveFolder()
                                   : c.place == Place::held ? f.fakes.heldFolder()
                                                            : f.fakes.paths.historyFolder();
    auto written = ModelFixture::files(folder);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(samePixels(loaded(written[0]), f.fakes.screen.displayImages[1]));
    EXPECT_EQ(f.fakes.clipboard.copies, c.copied ? 1 : 0);
    ASSERT_EQ(cards.shown.size(), c.card ? 1u : 0u);
    if (c.card) {
      EXPECT_EQ(cards.shown[0].url, written[0]);
      EXPECT_EQ(cards.shown[0].isSaved, c.place == Place::save);
      ASSERT_TRUE(cards.shown[0].thumbnail);
      // No larger than the card draws it: 208 points across.
      EXPECT_EQ(cards.shown[0].thumbnail->width(), std::lround(208 * std::max(1.0, cards.shown[0].scale)));
    }
    EXPECT_EQ(f.history().entries.size(), c.keepHistory ? 1u : 0u);
    if (c.place == Place::history) {
      // With the history as its place, the one file written is the entry's own copy.
      EXPECT_EQ(f.history().entries[0].copyPath, written[0].string());
    }
  }
}

// What follows a capture (the history's file, the search index, the cards)
// never stands between the shortcut and the file: with the history's and
// the index's lanes held up, each capture is still written and its card
// shown, the file first; our windows, which draw anew as they come back,
// come back once the file is written.
TEST(CaptureFlows, AScreenshotIsWrittenAndShownWhileTheHistoryAndTheIndexAreHeldUp) {
  CaptureServiceFixture f;
  f.windows.quickAccess = &f.cards;
  ASSERT_TRUE(f.history().entries.empty());  // read before its lane is held up
  // Both lanes wait on this promise. Should an assertion end the test early, destroying the
  // promise also makes the future ready, so the lanes don't stay blocked.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  QObject owner;
  int held = 0;
  // One waiting job per lane holds up whatever is queued behind it. `held` goes up when a job's
  // completion is delivered, so 0 further down means that neither lane got on.
  for (const char* lane : {HistoryService::historyLane, AIController::indexLane})
    Background::run(Background::lane(lane), &owner, [released] { released.wait(); }, [&held] { ++held; });

  std::vector<std::size_t> filesWhenShown;
  // Notes how many files are in the save folder at the moment our windows return. For the second
  // capture it must be 2; a 1 would mean that they came back before the file.
  f.fakes.surfaces.whenShown = [&] { filesWhenShown.push_back(ModelFixture::files(f.fakes.saveFolder()).size()); };
  for (int shot = 1; shot <= 3; ++shot) {
    f.capture().captureFullScreen();
    ASSERT_TRUE(serveEventsUntil([&] { return f.cards.shown.size() == std::size_t(shot); })) << "capture " << shot;
    EXPECT_TRUE(f.cards.fileWritten.back()) << "the card came before its file";
    EXPECT_EQ(ModelFixture::files(f.fakes.saveFolder()).size(), std::size_t(shot));
    ASSERT_TRUE(serveEventsUntil([&] { return filesWhenShown.size() == std::size_t(shot); }))
        << "our windows stayed away after capture " << shot;
    EXPECT_EQ(filesWhenShown.back(), std::size_t(shot)) << "they came back before the file was written";
  }
  EXPECT_EQ(held, 0) << "the lanes were free meanwhile";
  // The entries are in memory at once, although the lane that writes them to disk is still
  // blocked.
  EXPECT_EQ(f.history().entries.size(), 3u);

  release.set_value();
  EXPECT_TRUE(serveEventsUntil([&] { return held == 2; }));
  EXPECT_TRUE(ModelFixture::settleFiles());
}

TEST(CaptureFlows, AFileThatCannotBeSavedIsKeptInTheHoldingFolder) {
  CaptureServiceFixture f;
  // The save folder would have to be made inside a file.
  std::filesystem::create_directories(f.fakes.paths.home);
  // A plain file where a folder is needed: making "Shots" below it fails with "Not a directory",
  // even for root, whom read-only permissions wouldn't stop.
  std::ofstream(f.fakes.paths.home / "not-a-folder") << "x";
  f.change([&](CapturePreferences& p) {
    p.saveFolderPath = (f.fakes.paths.home / "not-a-folder" / "Shots").string();
  });
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());

  ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
  EXPECT_EQ(f.fakes.alerts.shown[0].first, "Pictrove couldn't finish that");
  std::filesystem::path held = f.fakes.heldFolder() / shotName;
  EXPECT_EQ(f.fakes.alerts.shown[0].second, "Couldn't save the file: Not a directory. It's kept in " + held.string() +
                                                " until " + (f.fakes.paths.home / "not-a-folder" / "Shots").string() +
                                                " can take it.");
  ASSERT_EQ(ModelFixture::files(f.fakes.heldFolder()), std::vector{held});
  EXPECT_TRUE(samePixels(loaded(held), f.fakes.screen.displayImages[1]));
  // The kept file can be read and written by its owner and by nobody else.
  EXPECT_EQ(std::filesystem::status(held).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(f.history().entries.size(), 1u);
  // History and clipboard must both point at the holding folder, where the file really is, and not
  // at the folder that refused it.
  EXPECT_EQ(f.history().entries[0].path, held.string());
  EXPECT_EQ(f.fakes.clipboard.file, held);
}

TEST(CaptureFlows, CaptureErrorsAreReportedOnceAndEndTheFlow) {
  struct Case {
    CaptureError error;
    std::optional<std::string> alert;
    bool guide;
  };
  const Case cases[] = {
      {CaptureError::failed("The connection to the X server was lost."), "The connection to the X server was lost.",
       false},
      {CaptureError::noDisplay(), "That display isn't available anymore.", false},
      {CaptureError::windowGone(), "That window closed before it could be captured.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.message());
    CaptureServiceFixture f;
    f.fakes.screen.failure = c.error;
    f.capture().captureFullScreen();
    ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
    EXPECT_EQ(f.fakes.alerts.shown[0].second, *c.alert);
    EXPECT_FALSE(f.isPicking());
    EXPECT_TRUE(f.history().entries.empty());
  }

  // A window that closed during the pick.
  CaptureServiceFixture f;
  // The person picks window 77, but the fake screen has been given no picture for it, so the grab
  // after the pick reports it as gone.
  f.fakes.surfaces.window = WindowCandidate{77, Rect(0, 0, 100, 100), 0, 1, "Editor", "notes", 1};
  f.capture().captureWindow();
  ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
  EXPECT_EQ(f.fakes.alerts.shown[0].second, "That window closed before it could be captured.");
}

TEST(CaptureFlows, WithoutScreenAccessTheGuideOpensInsteadOfAnAlert) {
  ModelFixture f;
  f.screen.failure = CaptureError::permissionMissing();
  f.model().capture().captureArea();
  EXPECT_TRUE(f.alerts.shown.empty());
  // The missing permission ends the flow before the picker comes up, so nobody is asked to choose
  // an area that can't be captured.
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  EXPECT_FALSE(f.model().isPicking());
  ASSERT_NE(f.model().permission().window(), nullptr);
  EXPECT_TRUE(f.model().permission().window()->isVisible());
  EXPECT_EQ(f.model().permission().window()->titleText(), "Pictrove needs to see your screen");

  // Once a grab works again, the next capture goes ahead.
  f.screen.failure.reset();
  f.surfaces.area = Rect(0, 0, 10, 10);
  f.model().capture().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.surfaces.areaPicks, 1);
}

TEST(CaptureFlows, FullScreenTakesThePointerDisplayOrEveryDisplay) {
  CaptureServiceFixture f;
  f.fakes.screen.displayList.push_back(DisplayInfo{2, Rect(400, 0, 200, 100), 1});
  f.fakes.screen.displayImages[2] = patternImage(200, 100, 7);
  // The second display spans x from 400 to 600, so a pointer at 450, 50 lies on it and display 2
  // is the one expected.
  f.fakes.screen.pointer = {450, 50};
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  auto one = ModelFixture::files(f.fakes.saveFolder());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(samePixels(loaded(one[0]), f.fakes.screen.displayImages[2]));

  f.change([](CapturePreferences& p) { p.fullScreenScope = FullScreenScope::allDisplays; });
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  // One file from the first capture and one for each of the two displays from the second.
  EXPECT_EQ(ModelFixture::files(f.fakes.saveFolder()).size(), 3u);
  EXPECT_EQ(f.history().entries.size(), 3u);
  // Same second, same pattern: the later files get " 2" and " 3".
  EXPECT_TRUE(std::filesystem::exists(f.fakes.saveFolder() / "Screenshot 2026-06-12 at 03.22.47 3.png"));
}

TEST(CaptureFlows, WindowCaptureAddsThePaddingInTheChosenColour) {
  CaptureServiceFixture f;
  f.fakes.screen.windowImages[77] = patternImage(60, 40, 3);
  f.fakes.surfaces.window = WindowCandidate{77, Rect(10, 10, 60, 40), 0, 1, "Editor", "notes", 1};
  f.change([](CapturePreferences& p) {
    p.windowPadding = 16;
    p.windowPaddingBackground = PaddingBackground::white;
    p.filenamePattern = "{app} {mode}";
  });
  f.capture().captureWindow();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  auto saved = ModelFixture::files(f.fakes.saveFolder());
  ASSERT_EQ(saved.size(), 1u);
  QImage image = loaded(saved[0]);
  // The padding of 16 goes on both sides: 60 + 32 = 92 across and 40 + 32 = 72 down. The window's
  // own pixels then start at 16, 16, unscaled.
  ASSERT_EQ(image.size(), QSize(92, 72));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_TRUE(samePixels(image.copy(16, 16, 60, 40), f.fakes.screen.windowImages[77]));
  // The pattern begins with {app}, which becomes the picked window's "Editor". Just the prefix is
  // checked; the mode's wording is left open.
  EXPECT_EQ(saved[0].filename().string().rfind("Editor ", 0), 0u) << saved[0];
  EXPECT_EQ(f.fakes.surfaces.windowPicks, 1);
  EXPECT_EQ(f.fakes.surfaces.lastStills.size(), 1u);
}

TEST(CaptureFlows, SameAreaTakesTheRememberedAreaWithoutAPicker) {
  CaptureServiceFixture f;
  // Nothing remembered yet: the ordinary picker, whose area is then kept.
  f.fakes.surfaces.area = Rect(30, 40, 20, 10);
  f.capture().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.fakes.surfaces.areaPicks, 1);

  // A new picture on the display, so that the second file shows a fresh grab of the remembered
  // place and not the earlier pixels. The pick count staying at 1 shows that no picker was needed.
  QImage now = patternImage(400, 300, 42);
  f.fakes.screen.displayImages[1] = now;
  f.capture().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.fakes.surfaces.areaPicks, 1);
  ASSERT_EQ(ModelFixture::files(f.fakes.saveFolder()).size(), 2u);
  EXPECT_TRUE(
      samePixels(loaded(f.fakes.saveFolder() / "Screenshot 2026-06-12 at 03.22.47 2.png"), now.copy(30, 40, 20, 10)));

  // An area that no longer fits anywhere does nothing.
  RememberedArea(1, Size{0, 0}, Rect(0, 0, 10, 10)).save(f.fakes.defaults);
  f.capture().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(ModelFixture::files(f.fakes.saveFolder()).size(), 2u);
  EXPECT_FALSE(f.isPicking());
}

TEST(CaptureFlows, AHeldCaptureIsSavedOrDiscardedOnlyFromTheHoldingFolder) {
  CaptureServiceFixture f;
  f.windows.quickAccess = &f.cards;
  const auto& cards = f.cards;
  f.change([](CapturePreferences& p) { p.saveAutomatically = false; });
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  ASSERT_EQ(cards.shown.size(), 2u);
  // The last check relies on the history having its own copies, so these must be made before a
  // held file is deleted.
  ASSERT_TRUE(ModelFixture::settleFiles());  // the history's copies made

  // Saving moves the file: the card's old path is gone afterwards, and the returned item carries
  // the new one, which the history entry takes over too.
  auto saved = f.capture().save(cards.shown[0]);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->isSaved);
  EXPECT_EQ(saved->url, f.fakes.saveFolder() / shotName);
  EXPECT_TRUE(std::filesystem::exists(saved->url));
  EXPECT_FALSE(std::filesystem::exists(cards.shown[0].url));
  EXPECT_EQ(f.history().entries.size(), 2u);
  // Entries stand newest first, so the first of the two captures is at index 1.
  EXPECT_EQ(f.history().entries[1].path, saved->url.string());

  // The saved file lies outside the holding folder, so this call must leave it alone. The second
  // card's file is still held, and the same call deletes it.
  f.capture().discardIfHeld(*saved);
  EXPECT_TRUE(std::filesystem::exists(saved->url));
  f.capture().discardIfHeld(cards.shown[1]);
  EXPECT_FALSE(std::filesystem::exists(cards.shown[1].url));
  // Its history copy keeps the entry.
  EXPECT_EQ(f.history().entries.size(), 2u);
}

}  // namespace
}  // namespace pictrove
