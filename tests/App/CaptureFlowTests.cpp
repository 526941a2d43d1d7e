#include <gtest/gtest.h>

#include <fstream>

#include "App/Permission/PermissionController.h"
#include "App/Permission/PermissionWindow.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "Core/Capture/RememberedArea.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

constexpr const char* shotName = "Screenshot 2026-06-12 at 03.22.47.png";

QImage loaded(const std::filesystem::path& file) { return QImage(QString::fromStdString(file.string())); }

struct RecordingQuickAccess final : QuickAccessPresenter {
  std::vector<CaptureItem> shown;
  void show(const CaptureItem& item) override { shown.push_back(item); }
};

TEST(CaptureFlows, AreaCaptureSavesExactlyThePickedPixelsAndRemembersThem) {
  ModelFixture f;
  f.surfaces.area = Rect(10, 20, 100, 50);
  f.model().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());

  std::filesystem::path saved = f.saveFolder() / shotName;
  ASSERT_EQ(ModelFixture::files(f.saveFolder()), std::vector{saved});
  EXPECT_TRUE(samePixels(loaded(saved), f.screen.displayImages[1].copy(10, 20, 100, 50)));
  EXPECT_FALSE(f.model().isPicking());
  EXPECT_EQ(f.surfaces.hides, 1);
  EXPECT_EQ(f.surfaces.shows, 1);

  // Remembered with the history's own copy, on the clipboard as PNG and file.
  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_EQ(f.model().history().entries.size(), 1u);
  const HistoryEntry& entry = f.model().history().entries.front();
  EXPECT_EQ(entry.path, saved.string());
  EXPECT_EQ(entry.pixelWidth, 100);
  EXPECT_EQ(entry.pixelHeight, 50);
  ASSERT_TRUE(entry.copyPath);
  EXPECT_TRUE(std::filesystem::exists(*entry.copyPath));
  EXPECT_EQ(std::filesystem::path(*entry.copyPath).parent_path(), f.paths.historyFolder());
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_EQ(HistoryStore(f.paths.historyFile()).load(), f.model().history());
  EXPECT_EQ(f.clipboard.file, saved);
  EXPECT_TRUE(samePixels(QImage::fromData(f.clipboard.png, "PNG"), loaded(saved)));

  auto area = RememberedArea::load(f.defaults);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->rect, Rect(10, 20, 100, 50));
  EXPECT_TRUE(f.alerts.shown.empty());
}

TEST(CaptureFlows, NothingIsLeftBehindWhenThePersonCancels) {
  struct Case {
    const char* name;
    std::function<void(ModelFixture&)> arrange;
    std::function<void(AppModel&)> run;
    bool areaRemembered;
  };
  const Case cases[] = {
      {"area picker", [](ModelFixture&) {}, [](AppModel& m) { m.captureArea(); }, false},
      {"window picker", [](ModelFixture&) {}, [](AppModel& m) { m.captureWindow(); }, false},
      {"area countdown",
       [](ModelFixture& f) {
         f.surfaces.area = Rect(0, 0, 50, 50);
         f.surfaces.countdownRunsOut = false;
       },
       [](AppModel& m) { m.captureArea(5); }, true},
      {"full-screen countdown",
       [](ModelFixture& f) {
         f.surfaces.countdownRunsOut = false;
         f.change([](CapturePreferences& p) { p.captureModes.selfTimer = 3; });
       },
       [](AppModel& m) { m.captureFullScreen(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelFixture f;
    c.arrange(f);
    c.run(f.model());
    EXPECT_TRUE(ModelFixture::files(f.saveFolder()).empty());
    EXPECT_TRUE(ModelFixture::files(f.heldFolder()).empty());
    EXPECT_TRUE(f.model().history().entries.empty());
    EXPECT_FALSE(f.model().isPicking());
    EXPECT_EQ(f.clipboard.copies, 0);
    EXPECT_EQ(RememberedArea::load(f.defaults).has_value(), c.areaRemembered);
  }
}

TEST(CaptureFlows, OneCaptureAtATime) {
  ModelFixture f;
  f.surfaces.area = Rect(0, 0, 50, 50);
  f.model().setPicking(true);
  f.model().captureArea();
  f.model().captureFullScreen();
  f.model().captureSameArea();
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  EXPECT_EQ(f.screen.grabCount, 0);
  EXPECT_TRUE(f.model().isPicking());

  // A second press of the shortcut reaches the flow only after the first.
  f.model().setPicking(false);
  f.model().perform(HotkeyAction::captureArea);
  f.model().perform(HotkeyAction::captureArea);
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  ModelFixture::settle();
  EXPECT_EQ(f.surfaces.areaPicks, 2);
}

TEST(CaptureFlows, TheSelfTimerCapturesTheScreenAsItIsWhenItEnds) {
  ModelFixture f;
  f.change([](CapturePreferences& p) { p.captureModes.selfTimer = 3; });
  f.surfaces.area = Rect(5, 5, 40, 30);
  QImage later = patternImage(400, 300, 99);
  f.surfaces.duringCountdown = [&] { f.screen.displayImages[1] = later; };
  f.model().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());

  ASSERT_EQ(f.surfaces.countdowns, (std::vector<std::vector<int>>{{3, 2, 1}}));
  auto saved = ModelFixture::files(f.saveFolder());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(samePixels(loaded(saved[0]), later.copy(5, 5, 40, 30)));

  // A timer given by the caller wins over the setting; same area ignores both.
  f.surfaces.countdowns.clear();
  f.model().captureArea(5);
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.surfaces.countdowns, (std::vector<std::vector<int>>{{5, 4, 3, 2, 1}}));
  f.model().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.surfaces.countdowns.size(), 1u);
}

TEST(CaptureFlows, TheAfterCapturePlanDecidesWhereTheFileGoes) {
  enum class Place { save, held, history };
  struct Case {
    AfterCaptureAction action;
    bool keepHistory;
    bool saveAutomatically;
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
    ModelFixture f;
    RecordingQuickAccess cards;
    f.model().quickAccess = &cards;
    f.change([&](CapturePreferences& p) {
      p.afterScreenshot = c.action;
      p.keepHistory = c.keepHistory;
      p.saveAutomatically = c.saveAutomatically;
    });
    f.model().captureFullScreen();
    EXPECT_TRUE(ModelFixture::settleScreenshots());

    std::filesystem::path folder = c.place == Place::save   ? f.saveFolder()
                                   : c.place == Place::held ? f.heldFolder()
                                                            : f.paths.historyFolder();
    auto written = ModelFixture::files(folder);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(samePixels(loaded(written[0]), f.screen.displayImages[1]));
    EXPECT_EQ(f.clipboard.copies, c.copied ? 1 : 0);
    ASSERT_EQ(cards.shown.size(), c.card ? 1u : 0u);
    if (c.card) {
      EXPECT_EQ(cards.shown[0].url, written[0]);
      EXPECT_EQ(cards.shown[0].isSaved, c.place == Place::save);
      ASSERT_TRUE(cards.shown[0].thumbnail);
      EXPECT_EQ(cards.shown[0].thumbnail->width(), 400);
    }
    EXPECT_EQ(f.model().history().entries.size(), c.keepHistory ? 1u : 0u);
    if (c.place == Place::history) {
      EXPECT_EQ(f.model().history().entries[0].copyPath, written[0].string());
    }
  }
}

TEST(CaptureFlows, AFileThatCannotBeSavedIsKeptInTheHoldingFolder) {
  ModelFixture f;
  // The save folder would have to be made inside a file.
  std::filesystem::create_directories(f.paths.home);
  std::ofstream(f.paths.home / "not-a-folder") << "x";
  f.change([&](CapturePreferences& p) { p.saveFolderPath = (f.paths.home / "not-a-folder" / "Shots").string(); });
  f.model().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());

  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(f.alerts.shown[0].first, "Pictrove couldn't finish that");
  std::filesystem::path held = f.heldFolder() / shotName;
  EXPECT_EQ(f.alerts.shown[0].second, "Couldn't save the file: Not a directory It's kept in " + held.string() + ".");
  ASSERT_EQ(ModelFixture::files(f.heldFolder()), std::vector{held});
  EXPECT_TRUE(samePixels(loaded(held), f.screen.displayImages[1]));
  EXPECT_EQ(std::filesystem::status(held).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(f.model().history().entries.size(), 1u);
  EXPECT_EQ(f.model().history().entries[0].path, held.string());
  EXPECT_EQ(f.clipboard.file, held);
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
    ModelFixture f;
    f.screen.failure = c.error;
    f.model().captureFullScreen();
    ASSERT_EQ(f.alerts.shown.size(), 1u);
    EXPECT_EQ(f.alerts.shown[0].second, *c.alert);
    EXPECT_FALSE(f.model().isPicking());
    EXPECT_TRUE(f.model().history().entries.empty());
  }

  // A window that closed during the pick.
  ModelFixture f;
  f.surfaces.window = WindowCandidate{77, Rect(0, 0, 100, 100), 0, 1, "Editor", "notes", 1};
  f.model().captureWindow();
  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(f.alerts.shown[0].second, "That window closed before it could be captured.");
}

TEST(CaptureFlows, WithoutScreenAccessTheGuideOpensInsteadOfAnAlert) {
  ModelFixture f;
  f.screen.failure = CaptureError::permissionMissing();
  f.model().captureArea();
  EXPECT_TRUE(f.alerts.shown.empty());
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  EXPECT_FALSE(f.model().isPicking());
  ASSERT_NE(f.model().permission().window(), nullptr);
  EXPECT_TRUE(f.model().permission().window()->isVisible());
  EXPECT_EQ(f.model().permission().window()->titleText(), "Pictrove needs to see your screen");

  // Once a grab works again, the next capture goes ahead.
  f.screen.failure.reset();
  f.surfaces.area = Rect(0, 0, 10, 10);
  f.model().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.surfaces.areaPicks, 1);
}

TEST(CaptureFlows, FullScreenTakesThePointerDisplayOrEveryDisplay) {
  ModelFixture f;
  f.screen.displayList.push_back(DisplayInfo{2, Rect(400, 0, 200, 100), 1});
  f.screen.displayImages[2] = patternImage(200, 100, 7);
  f.screen.pointer = {450, 50};
  f.model().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  auto one = ModelFixture::files(f.saveFolder());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(samePixels(loaded(one[0]), f.screen.displayImages[2]));

  f.change([](CapturePreferences& p) { p.fullScreenScope = FullScreenScope::allDisplays; });
  f.model().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), 3u);
  EXPECT_EQ(f.model().history().entries.size(), 3u);
  // Same second, same pattern: the later files get " 2" and " 3".
  EXPECT_TRUE(std::filesystem::exists(f.saveFolder() / "Screenshot 2026-06-12 at 03.22.47 3.png"));
}

TEST(CaptureFlows, WindowCaptureAddsThePaddingInTheChosenColour) {
  ModelFixture f;
  f.screen.windowImages[77] = patternImage(60, 40, 3);
  f.surfaces.window = WindowCandidate{77, Rect(10, 10, 60, 40), 0, 1, "Editor", "notes", 1};
  f.change([](CapturePreferences& p) {
    p.windowPadding = 16;
    p.windowPaddingBackground = PaddingBackground::white;
    p.filenamePattern = "{app} {mode}";
  });
  f.model().captureWindow();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  auto saved = ModelFixture::files(f.saveFolder());
  ASSERT_EQ(saved.size(), 1u);
  QImage image = loaded(saved[0]);
  ASSERT_EQ(image.size(), QSize(92, 72));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_TRUE(samePixels(image.copy(16, 16, 60, 40), f.screen.windowImages[77]));
  EXPECT_EQ(saved[0].filename().string().rfind("Editor ", 0), 0u) << saved[0];
  EXPECT_EQ(f.surfaces.windowPicks, 1);
  EXPECT_EQ(f.surfaces.lastStills.size(), 1u);
}

TEST(CaptureFlows, SameAreaTakesTheRememberedAreaWithoutAPicker) {
  ModelFixture f;
  // Nothing remembered yet: the ordinary picker, whose area is then kept.
  f.surfaces.area = Rect(30, 40, 20, 10);
  f.model().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.surfaces.areaPicks, 1);

  QImage now = patternImage(400, 300, 42);
  f.screen.displayImages[1] = now;
  f.model().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(f.surfaces.areaPicks, 1);
  ASSERT_EQ(ModelFixture::files(f.saveFolder()).size(), 2u);
  EXPECT_TRUE(samePixels(loaded(f.saveFolder() / "Screenshot 2026-06-12 at 03.22.47 2.png"), now.copy(30, 40, 20, 10)));

  // An area that no longer fits anywhere does nothing.
  RememberedArea(1, Size{0, 0}, Rect(0, 0, 10, 10)).save(f.defaults);
  f.model().captureSameArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), 2u);
  EXPECT_FALSE(f.model().isPicking());
}

TEST(CaptureFlows, AHeldCaptureIsSavedOrDiscardedOnlyFromTheHoldingFolder) {
  ModelFixture f;
  RecordingQuickAccess cards;
  f.model().quickAccess = &cards;
  f.change([](CapturePreferences& p) { p.saveAutomatically = false; });
  f.model().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  f.model().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  ASSERT_EQ(cards.shown.size(), 2u);
  ASSERT_TRUE(ModelFixture::settleFiles());  // the history's copies made

  auto saved = f.model().save(cards.shown[0]);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->isSaved);
  EXPECT_EQ(saved->url, f.saveFolder() / shotName);
  EXPECT_TRUE(std::filesystem::exists(saved->url));
  EXPECT_FALSE(std::filesystem::exists(cards.shown[0].url));
  EXPECT_EQ(f.model().history().entries.size(), 2u);
  EXPECT_EQ(f.model().history().entries[1].path, saved->url.string());

  f.model().discardIfHeld(*saved);
  EXPECT_TRUE(std::filesystem::exists(saved->url));
  f.model().discardIfHeld(cards.shown[1]);
  EXPECT_FALSE(std::filesystem::exists(cards.shown[1].url));
  // Its history copy keeps the entry.
  EXPECT_EQ(f.model().history().entries.size(), 2u);
}

}  // namespace
}  // namespace pictrove
