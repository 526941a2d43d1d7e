// The notch HUD on a fake notched display: its modes and frames, its delays,
// its model's notifications and the files dropped on it.
#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractButton>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "App/Editor/EditorOpener.h"
#include "App/History/HistoryService.h"
#include "App/Notch/DesktopNotchScreens.h"
#include "App/Notch/NotchDropHandler.h"
#include "App/Notch/NotchHUDController.h"
#include "App/Notch/NotchHUDView.h"
#include "App/Notch/NotchPanel.h"
#include "App/Notch/NotchRecorder.h"
#include "App/Notch/VideoCompressor.h"
#include "Core/QuickAccess/NotchGeometry.h"
#include "Platform/Fake/FakeDropReader.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {
namespace {

using Mode = NotchHUDModel::Mode;

// A built-in 1512 × 982 screen whose menu-bar areas leave a 188.5 × 32.5 notch.
struct FakeNotchScreens final : NotchScreens {
  std::vector<NotchScreen> screens;
  std::vector<Rect> menuBars;
  // The notch is what the two menu-bar areas leave free: 849.75 − 661.5 = 188.25 wide and 32.1
  // high. The tests expect 188.5 by 32.5, each rounded up to the next half point, which is one
  // pixel at scale 2.
  FakeNotchScreens() {
    NotchScreen s;
    s.id = 1;
    s.frame = Rect(0, 0, 1512, 982);
    s.visibleFrame = Rect(0, 0, 1512, 949);
    s.scale = 2;
    s.safeAreaTop = 32.1;
    s.auxiliaryTopLeft = Rect(0, 950, 661.5, 32);
    s.auxiliaryTopRight = Rect(849.75, 950, 662.25, 32);
    s.isBuiltIn = true;
    screens = {s};
    menuBars = {Rect(0, 950, 1512, 32)};
  }
  std::vector<NotchScreen> current() override { return screens; }
  std::vector<Rect> menuBarFrames() override { return menuBars; }
};

struct FakeRecorder final : NotchRecorder {
  bool recording = false, paused = false;
  int stops = 0;
  bool isRecording() const override { return recording; }
  bool isPaused() const override { return paused; }
  double elapsed() const override { return 5; }
  void stop() override { ++stops; }
  // Changes the flag without calling changed; only set() notifies, so pausing alone tells the
  // listener nothing.
  void pause() override { paused = true; }
  void resume() override { paused = false; }
  void set(bool on) {
    recording = on;
    if (changed) changed();
  }
};

struct FakeCompressor final : VideoCompressor {
  // A call is only recorded. The test decides when progress is reported and when the job ends, and
  // the callbacks for progress stay usable afterwards, so they can also be run too late.
  struct Call {
    std::filesystem::path source;
    RecordingPlan::PostProcessing settings;
    std::filesystem::path folder;
    std::function<void(double)> progress;
    std::function<void(Outcome)> done;
  };
  std::vector<Call> calls;
  void compress(const std::filesystem::path& source, const RecordingPlan::PostProcessing& settings,
                const std::filesystem::path& folder, const std::string& fileName, std::function<void(double)> progress,
                std::function<void(Outcome)> done) override {
    // The compressor writes under one fixed name in a work folder; the name built from the source,
    // as in "Demo compressed.mp4", belongs to the copy in the save folder.
    EXPECT_EQ(fileName, "Compressed.mp4");
    calls.push_back({source, settings, folder, std::move(progress), std::move(done)});
  }
  // Writes the compressed copy and reports it.
  void finish(std::size_t i, bool metTarget = true) {
    // Order matters: the copy has to exist before done reports it. The index is the position in
    // calls, counted over the whole test.
    std::filesystem::path out = calls[i].folder / "Compressed.mp4";
    std::ofstream(out) << "video " << i;
    // The clip is larger than its copy (sparse), or no copy would be kept.
    std::error_code ignored;
    // The reported copy is 31.4 MB, so the source is grown to 40 MB. For a missing source
    // file_size returns the largest value, so the condition is false and nothing is resized.
    if (std::filesystem::file_size(calls[i].source, ignored) < 40'000'000)
      std::filesystem::resize_file(calls[i].source, 40'000'000, ignored);
    calls[i].done(Result{out, 31'400'000, metTarget, 640, 360});
  }
};

struct FakeEditor final : EditorOpener {
  std::vector<std::optional<std::filesystem::path>> opened;
  std::vector<std::optional<Uuid>> historyIDs;
  void open(const QImage&, double, const std::optional<std::filesystem::path>& fileURL, const std::string&,
            const std::optional<Uuid>& historyID) override {
    opened.push_back(fileURL);
    historyIDs.push_back(historyID);
  }
  void openUnsaved(const QImage&, double, const std::string&) override { ADD_FAILURE() << "nothing here is unsaved"; }
};

class NotchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.screen.displayList = {DisplayInfo{1, Rect(0, 0, 1512, 982), 2}};
    notch = std::make_unique<NotchHUDController>(
        NotchHUDController::Uses{f.screen, fx.state(), fx.historyService(), f.paths, f.alerts, fx.toast, fx.capture(),
                                 fx.recordings, fx.windows, drops},
        screens);
    // Without motion a change of mode sets the final frame at once, so the tests can compare
    // frames right after a call. Those about motion switch it back on.
    notch->reduceMotion = true;
    notch->recorder = &recorder;
    notch->start();
  }
  // The editor belongs to the derived fixture and is destroyed before fx, so the borrowed pointer
  // is cleared first.
  void TearDown() override { fx.windows.editor = nullptr; }

  Rect notchRect() const { return Rect(661.5, 949.5, 188.5, 32.5); }
  double width() const { return notch->frame().width(); }
  // Writes real images, since the tray shows thumbnails of them, and gives each a later date than
  // the one before, so the highest index is the newest.
  void remember(int count) {
    for (int i = 0; i < count; ++i) {
      HistoryEntry entry;
      entry.id = Uuid::random();
      entry.path = (f.folder.path() / ("shot" + std::to_string(i) + ".png")).string();
      patternImage(40, 30, i).save(QString::fromStdString(entry.path));
      entry.date = Date{1000.0 + i};
      fx.historyService().remember(entry);
    }
  }

  // The notch alone on the capture service's fixture.
  CaptureServiceFixture fx;
  ModelFixture& f = fx.fakes;
  FakeNotchScreens screens;
  FakeDropReader drops;
  FakeRecorder recorder;
  // Declared last so that it is destroyed first, while the screens, drop reader and recorder it
  // uses still exist.
  std::unique_ptr<NotchHUDController> notch;
};

TEST_F(NotchTest, AtRestTheHUDIsTheNotchAndOffItIsHidden) {
  ASSERT_TRUE(notch->placement());
  EXPECT_EQ(notch->placement()->notch, notchRect());
  EXPECT_EQ(notch->frame(), notchRect());
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
  EXPECT_TRUE(notch->panel().isVisible());

  // Changing the setting is enough; no refresh() is called, so the controller has to follow the
  // preferences by itself.
  fx.change([](CapturePreferences& p) { p.useNotch = false; });
  EXPECT_FALSE(notch->placement());
  EXPECT_FALSE(notch->panel().isVisible());
  fx.change([](CapturePreferences& p) { p.useNotch = true; });
  EXPECT_TRUE(notch->panel().isVisible());

  // A hidden menu bar (a full-screen window) takes the HUD away too.
  screens.menuBars.clear();
  // A visible frame equal to the whole frame agrees with the empty list of menu bars. The fakes
  // don't announce a change, so refresh() has to be called by hand.
  screens.screens[0].visibleFrame = screens.screens[0].frame;
  notch->refresh();
  EXPECT_FALSE(notch->panel().isVisible());
}

TEST_F(NotchTest, DisplaysOfThisDesktopNeverCarryTheHUD) {
  DesktopNotchScreens desktop(f.screen, [](const DisplayInfo& d) { return d.frame; });
  auto current = desktop.current();
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0].frame, Rect(0, 0, 1512, 982));
  EXPECT_FALSE(NotchGeometry::placement(current, true, desktop.menuBarFrames()));
}

TEST_F(NotchTest, TheHighestFlagDecidesTheModeAndItsFrame) {
  // The notch plus 56 points on each side, 300.5 in all. Recording and compressing share this
  // width.
  double wings = 188.5 + 112;
  recorder.set(true);
  EXPECT_EQ(notch->hud().mode(), Mode::recording);
  EXPECT_DOUBLE_EQ(width(), wings);
  EXPECT_DOUBLE_EQ(notch->frame().height(), 32.5);

  // The lower flag stays set under the higher one, which is why compressing appears as soon as
  // recording ends below.
  notch->compressionChanged(0.2);
  EXPECT_EQ(notch->hud().mode(), Mode::recording) << "recording outranks compressing";
  notch->setDropTargeted(true);
  EXPECT_EQ(notch->hud().mode(), Mode::dropTarget);
  EXPECT_EQ(notch->frame().size, (Size{340, 32.5 + 64}));
  EXPECT_DOUBLE_EQ(notch->frame().maxY(), 982) << "it hangs from the top of the display";

  notch->drop(f.folder.path() / "notes.txt");
  EXPECT_EQ(notch->hud().mode(), Mode::recording) << "a drop collapses the target at once";
  recorder.set(false);
  EXPECT_EQ(notch->hud().mode(), Mode::compressing);
  EXPECT_DOUBLE_EQ(width(), wings);
  Rect before = notch->frame();
  notch->compressionChanged(0.7);
  EXPECT_EQ(notch->frame(), before);
  EXPECT_DOUBLE_EQ(notch->hud().compressProgress(), 0.7);
  // No value means no compression is running, unlike 0, which is one that has just begun.
  notch->compressionChanged(std::nullopt);
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
  EXPECT_EQ(notch->frame(), notchRect());
}

TEST_F(NotchTest, HoverOpensTheTrayAfterItsDelayOnlyWithHistory) {
  notch->hover(true);
  // Outlasts the opening delay, so it is the empty history that keeps the tray shut. The pointer
  // then leaves, so that the next hover starts a new delay.
  QTest::qWait(400);
  EXPECT_EQ(notch->hud().mode(), Mode::idle) << "no history, no tray";
  notch->hover(false);
  QTest::qWait(400);

  remember(4);
  notch->hover(true);
  QTest::qWait(100);
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
  // Timers run late on a busy machine: wait for the delay, however long.
  EXPECT_TRUE(QTest::qWaitFor([&] { return notch->hud().mode() == Mode::tray; }, 5000));
  EXPECT_EQ(notch->frame().size, (Size{420, 32.5 + 92}));
  ASSERT_EQ(notch->hud().tray().size(), 3u);
  EXPECT_EQ(notch->hud().tray()[0].entry.path, fx.history().entries[0].path);
  ASSERT_TRUE(QTest::qWaitFor([&] { return notch->hud().tray()[2].thumbnail.has_value(); }, 1000));

  // Away for less than the close delay: the tray stays.
  notch->hover(false);
  QTest::qWait(150);
  notch->hover(true);
  // Longer than the close delay: a closing that the pointer's return had failed to cancel would
  // show here.
  QTest::qWait(300);
  EXPECT_EQ(notch->hud().mode(), Mode::tray);
  notch->hover(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return notch->hud().mode() == Mode::idle; }, 5000));

  fx.change([](CapturePreferences& p) { p.keepHistory = false; });
  notch->hover(true);
  QTest::qWait(350);
  EXPECT_TRUE(notch->hud().tray().empty());
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
}

TEST_F(NotchTest, ADragThatLeavesBrieflyKeepsTheTarget) {
  notch->setDropTargeted(true);
  notch->setDropTargeted(false);
  // 60 ms away is shorter than the closing delay; the 250 ms that follow outlast it, so a timer
  // left running would end the target.
  QTest::qWait(60);
  notch->setDropTargeted(true);
  QTest::qWait(250);
  EXPECT_EQ(notch->hud().mode(), Mode::dropTarget);
  notch->setDropTargeted(false);
  QTest::qWait(250);
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
}

TEST_F(NotchTest, AnAnimatedChangeHoldsBothFramesUntilItSettles) {
  notch->reduceMotion = false;
  notch->setDropTargeted(true);
  Rect target = notch->frame();
  // Set while the drop target covers it, so the drop uncovers the wings and the frame goes from
  // the large size to the small one.
  notch->compressionChanged(0.1);
  notch->drop(f.folder.path() / "notes.txt");
  // Dropping went from the target to the wings: the window holds both meanwhile.
  Rect wings(notchRect().minX() - 56, notchRect().minY(), 188.5 + 112, 32.5);
  EXPECT_EQ(notch->frame(), wings.united(target));
  // The model already has the new size; only the window waits, so the larger shape still has room
  // while it shrinks.
  EXPECT_EQ(notch->hud().size(), wings.size);
  // Timers run late on a busy machine: wait for the settle, however long.
  static_cast<void>(QTest::qWaitFor([&] { return notch->frame() == wings; }, 5000));
  EXPECT_EQ(notch->frame(), wings);

  // Two changes inside the settle time: the later one's frame wins, and stays.
  notch->setDropTargeted(true);
  notch->compressionChanged(std::nullopt);
  notch->drop(f.folder.path() / "notes.txt");
  static_cast<void>(QTest::qWaitFor([&] { return notch->frame() == notchRect(); }, 5000));
  // Waits past the settle time of the earlier change, whose timer must not put the old frame back.
  QTest::qWait(450);
  EXPECT_EQ(notch->frame(), notchRect());
}

TEST_F(NotchTest, TheDropHintFollowsTheSizeLimit) {
  // A fractional limit is cut, not rounded: 12.9 gives 12 MB.
  fx.change([](CapturePreferences& p) { p.recording.compressTargetMB = 12.9; });
  EXPECT_EQ(notch->hud().dropHint(), "Images open in the editor. Videos shrink to 12 MB.");
}

TEST_F(NotchTest, ACaptureShowsInTheNotchThenFliesToItsCard) {
  bool landed = false;
  // With motion reduced the callback runs inside this call, so landed can be checked with no wait.
  notch->dropCapture(patternImage(200, 100), Rect(1000, 16, 220, 148), [&] { landed = true; });
  EXPECT_TRUE(landed) << "reduce motion: no flight";

  notch->reduceMotion = false;
  landed = false;
  QImage image = patternImage(200, 100);
  notch->dropCapture(image, Rect(1000, 16, 220, 148), [&] { landed = true; });
  EXPECT_EQ(notch->hud().mode(), Mode::capture);
  // Equal cache keys mean the model shares the image's data and was not given a scaled or redrawn
  // copy.
  EXPECT_EQ(notch->hud().captureThumbnail()->cacheKey(), image.cacheKey());
  // The flight begins as the notch lets the capture go, and lands later.
  std::optional<bool> landedAsTheNotchLetGo;
  // Declared after the variables the lambda uses, so it is destroyed first and takes the
  // connection with it.
  QObject watch;
  // Notes landed once, at the first change that leaves capture mode: false means the flight was
  // still going. An optional left empty would mean no such change was seen, so the check fails in
  // that case as well.
  QObject::connect(&notch->hud(), &NotchHUDModel::changed, &watch, [&] {
    if (!landedAsTheNotchLetGo && notch->hud().mode() != Mode::capture) landedAsTheNotchLetGo = landed;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return landed; }, 5000));
  EXPECT_EQ(landedAsTheNotchLetGo, std::optional<bool>(false));
}

TEST_F(NotchTest, RecordingControlsStopAndPause) {
  recorder.set(true);
  NotchHUDView::Actions actions = notch->actions();
  actions.togglePause();
  EXPECT_TRUE(recorder.paused);
  actions.togglePause();
  EXPECT_FALSE(recorder.paused);
  actions.stop();
  EXPECT_EQ(recorder.stops, 1);
  recorder.set(false);
  // The kept callback looks at the recorder's state when it runs, not when it was made.
  actions.stop();
  EXPECT_EQ(recorder.stops, 1) << "nothing to stop";
}

TEST(NotchHUDModel, NotifiesOnlyOnRealChangesButTheTrayAlways) {
  NotchHUDModel hud;
  // A running count, not reset in between: one for the hovered path, two for the images and two
  // for the trays make the final 5.
  QSignalSpy spy(&hud, &NotchHUDModel::changed);
  hud.setMode(Mode::idle);
  hud.setHoveredTrayPath(std::nullopt);
  EXPECT_EQ(spy.count(), 0);
  hud.setHoveredTrayPath(std::string("/a.png"));
  hud.setHoveredTrayPath(std::string("/a.png"));
  EXPECT_EQ(spy.count(), 1);
  QImage image = patternImage(4, 4);
  hud.setCaptureThumbnail(image);
  hud.setCaptureThumbnail(image);
  EXPECT_EQ(spy.count(), 2);
  hud.setCaptureThumbnail(patternImage(4, 4));
  EXPECT_EQ(spy.count(), 3) << "another image, however alike";
  // An empty tray set twice counts twice: equal content doesn't hold the notice back here.
  hud.setTray({});
  hud.setTray({});
  EXPECT_EQ(spy.count(), 5);
}

TEST(NotchHUDView, ShapesAndPercentages) {
  struct Case {
    double fraction;
    const char* text;
  };
  // Halves go up: 0.125 is 12.5 and shows 13%, 0.005 is 0.5 and shows 1%.
  for (const Case& c : {Case{0, "0%"}, Case{0.5, "50%"}, Case{1, "100%"}, Case{0.125, "13%"}, Case{0.005, "1%"}})
    EXPECT_EQ(NotchHUDView::percentage(c.fraction), c.text) << c.fraction;

  // A frame narrower than four shoulders: the outline shrinks but stays closed
  // and inside its rectangle.
  for (QRectF frame : {QRectF(0, 0, 16, 40), QRectF(0, 0, 300, 10), QRectF(0, 0, 2, 2)}) {
    // Four shoulders of 6 need 24 points, more than the widths 16 and 2; the 300 × 10 frame is
    // short of height instead. The 0.01 margin below allows for rounding.
    QPainterPath path = NotchShape{6, 22}.path(frame);
    EXPECT_TRUE(frame.adjusted(-0.01, -0.01, 0.01, 0.01).contains(path.boundingRect())) << frame.width();
    EXPECT_EQ(path.elementAt(0).x, path.elementAt(path.elementCount() - 1).x);
  }
  QPainterPath idle = NotchShape{0, 8}.path(QRectF(0, 0, 188, 32));
  EXPECT_EQ(idle.boundingRect(), QRectF(0, 0, 188, 32));
}

TEST(NotchHUDView, DropsHandOnEveryLocalFile) {
  NotchHUDModel hud;
  NotchRecorder* recorder = nullptr;
  std::vector<std::filesystem::path> dropped;
  std::vector<bool> targeted;
  NotchHUDView::Actions actions;
  actions.drop = [&](const std::filesystem::path& p) { dropped.push_back(p); };
  actions.dropTargeted = [&](bool t) { targeted.push_back(t); };
  FakeDropReader drops;
  NotchHUDView view(hud, recorder, actions, drops);
  EXPECT_FALSE(view.dropUrls({}));
  // The web address is passed over without spoiling the drop: two of the three are local files, so
  // the answer is true.
  EXPECT_TRUE(view.dropUrls({QUrl::fromLocalFile("/a.png"), QUrl("https://example.com/b.png"),
                             QUrl::fromLocalFile("/c.mov")}));
  QTest::qWait(10);
  EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/a.png", "/c.mov"}));
  view.setTargeted(false);
  view.setTargeted(true);
  view.setTargeted(true);
  EXPECT_EQ(targeted, std::vector<bool>{true}) << "only changes are told";
}

TEST(NotchHUDView, TheHoveredTileIsTheLastEnteredOne) {
  NotchHUDModel hud;
  NotchRecorder* recorder = nullptr;
  std::vector<NotchTrayItem> tray;
  for (const char* path : {"/shots/a.png", "/shots/b <i>.mov"}) {
    NotchTrayItem item;
    item.entry.path = path;
    tray.push_back(item);
  }
  hud.setTray(tray);
  hud.setSize({420, 124});
  hud.setMode(Mode::tray);
  FakeDropReader drops;
  NotchHUDView view(hud, recorder, {}, drops);
  view.resize(420, 124);
  QList<QAbstractButton*> tiles = view.findChildren<QAbstractButton*>("trayTile");
  ASSERT_EQ(tiles.size(), 2);
  EXPECT_EQ(tiles[1]->accessibleName(), "b <i>.mov");
  // Qt may read a tool tip as rich text, so the angle brackets are escaped there; the accessible
  // name is plain text and stays as it is.
  EXPECT_EQ(tiles[1]->toolTip(), "b &lt;i&gt;.mov") << "a file name is never markup";
  // Sends the event straight to the tile, so the test itself fixes the order of enter and leave.
  auto send = [](QWidget* w, QEvent::Type type) {
    if (type == QEvent::Enter) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(w, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(w, &leave);
    }
  };
  send(tiles[0], QEvent::Enter);
  EXPECT_EQ(hud.hoveredTrayPath(), "/shots/a.png");
  // B's enter arrives before A's leave.
  send(tiles[1], QEvent::Enter);
  // A leave may clear the hovered path only while it is still that tile's own; A's late leave must
  // not undo B's enter.
  send(tiles[0], QEvent::Leave);
  EXPECT_EQ(hud.hoveredTrayPath(), "/shots/b <i>.mov");
  send(tiles[1], QEvent::Leave);
  EXPECT_EQ(hud.hoveredTrayPath(), std::nullopt);
}

class NotchDropTest : public NotchTest {
 protected:
  void SetUp() override {
    NotchTest::SetUp();
    fx.windows.editor = &editor;
    notch->drops().compressor = &compressor;
  }
  // The content is just the name, not a real picture or video. The fake compressor doesn't read
  // it, and for broken.png that is the point.
  std::filesystem::path file(const std::string& name) {
    std::filesystem::path p = f.folder.path() / "in" / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << name;
    return p;
  }
  // The work folder. In this fixture the name drops hides the drop reader of the base class.
  std::filesystem::path drops() { return f.folder.path() / "run" / "pictrove" / "Pictrove Drops"; }

  FakeEditor editor;
  FakeCompressor compressor;
  std::vector<std::filesystem::path>& finished = fx.recordings.finished;
  std::vector<QSize>& sizes = fx.recordings.sizes;
};

// Compress to Size hands its video to the same queue with the size asked
// for, which takes the place of the recording size limit.
TEST_F(NotchDropTest, AVideoHandedWithASizeShrinksToThatSize) {
  fx.change([](CapturePreferences& p) { p.recording.compressTargetMB = 10; });
  // The size given with the file goes along with it in the queue, so the second video, queued
  // without one, still gets the setting: 10 MB is 10'000'000 bytes.
  notch->drops().handle(file("Demo.mov"), 20'000'000);
  notch->drops().handle(file("clip.mov"));
  QTest::qWait(10);
  ASSERT_EQ(compressor.calls.size(), 1u);
  EXPECT_EQ(compressor.calls[0].settings.targetBytes, 20'000'000);
  compressor.finish(0);
  QTest::qWait(10);
  ASSERT_EQ(compressor.calls.size(), 2u);
  EXPECT_EQ(compressor.calls[1].settings.targetBytes, 10'000'000);
  compressor.finish(1);
  QTest::qWait(10);
}

TEST_F(NotchDropTest, VideosShrinkOneAfterAnotherIntoTheSaveFolder) {
  // A limit of 0 MB doesn't ask for an empty file: the target stops at a lower bound of 500'000
  // bytes.
  fx.change([](CapturePreferences& p) { p.recording.compressTargetMB = 0; });
  std::filesystem::path demo = file("Demo.mov");
  notch->drop(demo);
  notch->drop(file("clip.MOV"));
  // The same file again is a separate job, and its copy gets a free name, "Demo compressed 2.mp4".
  notch->drop(demo);
  QTest::qWait(10);
  ASSERT_EQ(compressor.calls.size(), 1u) << "one at a time";
  EXPECT_EQ(compressor.calls[0].settings.targetBytes, 500'000);
  EXPECT_TRUE(compressor.calls[0].settings.keepSound);
  EXPECT_EQ(notch->hud().mode(), Mode::compressing);
  compressor.calls[0].progress(0.5);
  QTest::qWait(10);
  EXPECT_DOUBLE_EQ(notch->hud().compressProgress(), 0.5);
  compressor.finish(0);
  QTest::qWait(10);
  ASSERT_EQ(compressor.calls.size(), 2u);
  EXPECT_EQ(compressor.calls[1].source.filename(), "clip.MOV");
  EXPECT_DOUBLE_EQ(notch->hud().compressProgress(), 0) << "each file starts from 0";
  compressor.finish(1);
  QTest::qWait(10);
  compressor.finish(2);
  QTest::qWait(10);
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
  EXPECT_FALSE(notch->drops().running());

  std::vector<std::string> names;
  for (const auto& p : finished) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"Demo compressed.mp4", "clip compressed.mp4", "Demo compressed 2.mp4"}));
  for (const auto& p : finished) EXPECT_EQ(p.parent_path(), f.saveFolder());
  EXPECT_EQ(sizes.front(), QSize(640, 360));
  EXPECT_TRUE(ModelFixture::files(drops()).empty()) << "no work folder stays";
  EXPECT_TRUE(std::filesystem::exists(demo)) << "the dropped file is untouched";
  EXPECT_TRUE(f.alerts.shown.empty());
}

TEST_F(NotchDropTest, ProgressAfterTheEndCannotBringTheWingsBack) {
  notch->drop(file("Demo.mov"));
  QTest::qWait(10);
  // This copy of the callback outlives the job, as one held by a compressor's thread would. Called
  // after the end it must change neither mode nor progress.
  auto late = compressor.calls[0].progress;
  compressor.finish(0);
  QTest::qWait(20);
  ASSERT_EQ(notch->hud().mode(), Mode::idle);
  // Reports still on their way from the compressor's threads.
  late(0.95);
  late(1.0);
  QTest::qWait(20);
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
  EXPECT_DOUBLE_EQ(notch->hud().compressProgress(), 0);

  // The same for a report of the first video arriving during the second.
  notch->drop(file("a.mov"));
  notch->drop(file("b.mov"));
  QTest::qWait(10);
  // calls still holds Demo.mov at 0, so a.mov is 1 and b.mov is 2.
  auto first = compressor.calls[1].progress;
  compressor.finish(1);
  QTest::qWait(10);
  first(0.99);
  QTest::qWait(10);
  EXPECT_DOUBLE_EQ(notch->hud().compressProgress(), 0) << "b.mov has only started";
  compressor.finish(2);
  QTest::qWait(10);
  EXPECT_EQ(notch->hud().mode(), Mode::idle);
}

TEST_F(NotchDropTest, FailuresAreToldAndTheQueueGoesOn) {
  notch->drop(file("a.mov"));
  notch->drop(file("b.mov"));
  QTest::qWait(10);
  // An outcome is either a message, which means failure, or a Result.
  compressor.calls[0].done(std::string("The video can't be read."));
  QTest::qWait(10);
  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(f.alerts.shown[0].second, "The video can't be read.");
  ASSERT_EQ(compressor.calls.size(), 2u);
  // metTarget is false: the copy is kept although it is over the limit, and the alert gives its
  // size, 31'400'000 bytes, as 31.4 MB.
  compressor.finish(1, false);
  QTest::qWait(10);
  ASSERT_EQ(f.alerts.shown.size(), 2u);
  EXPECT_EQ(f.alerts.shown[1].first, "About b.mov");
  EXPECT_EQ(f.alerts.shown[1].second,
            "The video is too long to fit in 10 MB, so the smallest copy (31.4 MB) was saved.");
  EXPECT_EQ(finished.size(), 1u) << "the copy is saved and handed on all the same";
  EXPECT_TRUE(ModelFixture::files(drops()).empty());
}

TEST_F(NotchDropTest, ImagesOpenAsNewDocumentsAndOtherFilesAreRefused) {
  std::filesystem::path photo = f.folder.path() / "photo.PNG";
  patternImage(30, 20).save(QString::fromStdString(photo.string()), "PNG");
  notch->drop(photo);
  ASSERT_EQ(editor.opened.size(), 1u);
  EXPECT_EQ(editor.opened[0], std::nullopt) << "the dropped file is never written";
  EXPECT_EQ(editor.historyIDs[0], std::nullopt);

  notch->drop(file("broken.png"));
  // A folder with a video's suffix: the name alone must not get it into the queue.
  std::filesystem::create_directories(f.folder.path() / "folder.mov");
  notch->drop(f.folder.path() / "folder.mov");
  notch->drop(file("notes.txt"));
  using Alert = std::pair<std::string, std::string>;
  const std::string refused = "Drop an image to annotate it, or a video to compress it to the size limit in Recording settings.";
  EXPECT_EQ(f.alerts.shown, (std::vector<Alert>{{"Pictrove couldn't open broken.png", "The file isn't an image it can read."},
                                                {"Pictrove can't use folder.mov", refused},
                                                {"Pictrove can't use notes.txt", refused}}));
  EXPECT_TRUE(compressor.calls.empty());

  // Without a compressor a video is refused like any other file.
  notch->drops().compressor = nullptr;
  notch->drop(file("clip.mov"));
  EXPECT_EQ(f.alerts.shown.back().first, "Pictrove can't use clip.mov");
}

}  // namespace
}  // namespace pictrove
