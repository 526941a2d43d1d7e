// Captures of the built application, checked against ImageMagick's grabs.
// Labelled x11.
#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

TEST_F(AppOnX11, EachKindOfCaptureSavesWhatIsOnTheScreen) {
  launch(saveFolder.string());
  QImage before = screen();
  ASSERT_FALSE(before.isNull());

  // A window of another program, over the pattern.
  QString pictureFile = QString::fromStdString((home / "window.png").string());
  before.copy(700, 100, 320, 200).mirrored().save(pictureFile);
  QProcess viewer;
  viewer.start("display", {"-geometry", "+600+400", "-title", "Pictrove test window", pictureFile});
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove test window$"); }));
  std::this_thread::sleep_for(500ms);
  QString id = QString::fromUtf8(
      run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove test window$"}).output.trimmed().split('\n').front());
  std::string info = run("xwininfo", {"-id", id}).output.toStdString();
  std::string extents = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).output.toStdString();
  std::smatch m;
  auto field = [&](const char* name) {
    EXPECT_TRUE(std::regex_search(info, m, std::regex(std::string(name) + R"(:\s+(-?\d+))"))) << name;
    return std::stoi(m[1]);
  };
  // The window as the person sees it: the client plus the manager's frame.
  ASSERT_TRUE(std::regex_search(extents, m, std::regex(R"((\d+), (\d+), (\d+), (\d+))"))) << extents;
  int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
  QRect windowFrame(field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                    field("Width") + left + right, field("Height") + top + bottom);
  QImage withWindow = screen();

  struct Step {
    const char* name;
    const char* keys;
    std::function<void()> pick;
    QRect expected;
  };
  const Step steps[] = {
      {"area", "ctrl+shift+4",
       [this] {
         pickerOpens();
         xdotool({"mousemove", "150", "120", "mousedown", "1", "mousemove", "300", "200", "mousemove", "451", "271",
                  "mouseup", "1"});
       },
       QRect(150, 120, 301, 151)},
      {"same area", "ctrl+shift+2", [] {}, QRect(150, 120, 301, 151)},
      {"window", "ctrl+shift+5",
       [this, windowFrame] {
         pickerOpens();
         xdotool({"mousemove", QString::number(windowFrame.center().x()), QString::number(windowFrame.center().y()),
                  "click", "1"});
       },
       windowFrame},
      {"full screen", "ctrl+shift+3", [] {}, withWindow.rect()},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::size_t count = pngs(saveFolder).size();
    xdotool({"mousemove", "900", "700"});
    press(step.keys);
    step.pick();
    expectNewCapture(saveFolder, count, withWindow.copy(step.expected));
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  }
  viewer.terminate();
  viewer.waitForFinished();
  // Every capture lies where the settings said, outside any temporary folder.
  for (const HistoryEntry& entry : history()) EXPECT_EQ(fs::path(entry.path).parent_path(), saveFolder);
}

// The settings, a window of ours the window manager frames, stay up through
// a full-screen capture: the capture leaves them out without taking them off
// the screen, so it needn't wait for the screen to be painted again where
// they were.
TEST_F(AppOnX11, AFullScreenCaptureLeavesOurFramedWindowOutWithoutTakingItOffTheScreen) {
  launch(saveFolder.string());
  xdotool({"mousemove", "900", "700"});
  // The screen without any window of ours but the tray icon (cards that
  // come up after a capture are ours too).
  QImage plain = screen();
  QProcess second;
  second.setProcessEnvironment(environment());
  second.start(QString::fromStdString(PICTROVE_APP), {});
  ASSERT_TRUE(second.waitForFinished(10000));
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); }));
  std::this_thread::sleep_for(500ms);
  QString settings = windowId("^Pictrove Settings$");
  ASSERT_FALSE(settings.isEmpty());
  ASSERT_FALSE(samePixels(screen(), plain)) << "the window isn't on the screen";

  // Twice: the first capture's card is up for the second.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    QProcess watcher;
    watcher.start("stdbuf", {"-oL", "xev", "-id", settings, "-event", "structure"});
    ASSERT_TRUE(watcher.waitForStarted());
    std::this_thread::sleep_for(300ms);
    std::size_t count = pngs(saveFolder).size();
    press("ctrl+shift+3");
    expectNewCapture(saveFolder, count, plain);
    std::this_thread::sleep_for(300ms);
    watcher.terminate();
    watcher.waitForFinished();
    QString events = QString::fromUtf8(watcher.readAllStandardOutput());
    EXPECT_FALSE(events.contains("UnmapNotify")) << events.toStdString();
    EXPECT_TRUE(visibleWindowNamed("^Pictrove Settings$"));
  }
}

TEST_F(AppOnX11, EscapeLeavesNothingAndASecondPressWhilePickingIsHarmless) {
  launch(saveFolder.string());
  QImage before = screen();
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+4");
  pickerOpens();
  press("ctrl+shift+4");
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(visibleWindowsNamed("^Pictrove Picker$"), 1);
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); })) << "Escape left the picker open";
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(pngs(saveFolder).empty());
  EXPECT_TRUE(pngs(heldFolder()).empty());
  EXPECT_TRUE(history().empty());

  // The next capture makes one file, not two.
  press("ctrl+shift+4");
  pickerOpens();
  press("ctrl+shift+4");
  xdotool({"mousemove", "10", "10", "mousedown", "1", "mousemove", "60", "40", "mouseup", "1"});
  expectNewCapture(saveFolder, 0, before.copy(10, 10, 50, 30));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pngs(saveFolder).size(), 1u);
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Picker$"));
}

TEST_F(AppOnX11, AnUnwritableSaveFolderKeepsTheCaptureInTheHoldingFolder) {
  std::ofstream(home / "a-file") << "not a folder";
  launch((home / "a-file" / "Shots").string());
  QImage before = screen();
  press("ctrl+shift+3");
  fs::path held = expectNewCapture(heldFolder(), 0, before);
  EXPECT_EQ(fs::status(held).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The person is told, in an alert of its own.
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove$"); }));
}

TEST_F(AppOnX11, ASecondLaunchOpensSettingsInTheFirst) {
  launch(saveFolder.string());
  QProcess second;
  second.setProcessEnvironment(environment());
  second.start(QString::fromStdString(PICTROVE_APP), {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); }));
  EXPECT_EQ(app->state(), QProcess::Running);
}

TEST_F(AppOnX11, WithoutASessionBusASecondLaunchStillDefersToTheFirst) {
  busAddress = QString::fromStdString("unix:path=" + (home / "no-bus").string());
  launch(saveFolder.string());
  QProcess second;
  second.setProcessEnvironment(environment());
  second.start(QString::fromStdString(PICTROVE_APP), {});
  ASSERT_TRUE(second.waitForFinished(10000)) << "the second copy kept running";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(app->state(), QProcess::Running);
  // The first still has its shortcuts.
  std::size_t before = pngs(saveFolder).size();
  xdotool({"mousemove", "900", "700"});
  QImage shown = screen();
  press("ctrl+shift+3");
  expectNewCapture(saveFolder, before, shown);
}

}  // namespace
}  // namespace pictrove::x11test
