// The built application on a real X server (Xvfb in CI) with openbox and a
// tray: shortcuts sent with xdotool, files compared with ImageMagick's grabs.
// Labelled x11.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "Core/HistoryStore.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives the app from outside as a separate process and judges it by its window names, its PNG
// files and its history file. The suite empties a root folder, paints the background and starts
// the helper programs once; each test then gets a home folder named after itself, calls launch to
// write the settings and start the app, sends keys, and leaves quitting to TearDown. Commands go
// through run, where exit code -1 stands for a command that never finished. The app works at its
// own pace, so results are polled with waitFor instead of being read at once.
struct ToolRun {
  int exitCode = -1;
  QByteArray output;
};

// Blocks until the program ends. One that can't start or overruns the limit returns exit code -1
// and no output, so callers need a single check for both.
ToolRun run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
  QProcess process;
  process.start(program, arguments);
  ToolRun result;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    // Lets the kill take effect, so the QProcess isn't destroyed with its child still running.
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitCode();
  result.output = process.readAllStandardOutput();
  return result;
}

// The limit is checked between calls to the condition, so a slow condition can overrun it.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(30ms);
  }
  // One last look, for a condition that came true during the final sleep.
  return condition();
}

// A failed ASSERT leaves this function alone: the calling test is marked failed but goes on to its
// next line.
void xdotool(const QStringList& arguments) { ASSERT_EQ(run("xdotool", arguments).exitCode, 0) << arguments.join(' ').toStdString(); }

// The pattern is a regular expression, so callers anchor it: "^Pictrove$" doesn't match "Pictrove
// Picker".
bool visibleWindowNamed(const QString& pattern) {
  return run("xdotool", {"search", "--onlyvisible", "--name", pattern}).exitCode == 0;
}

// There is one window id per line. Without the trim, "12\n34\n" would split into three pieces, not
// two, and an empty output would count as one window, hence the check of the exit code.
int visibleWindowsNamed(const QString& pattern) {
  ToolRun r = run("xdotool", {"search", "--onlyvisible", "--name", pattern});
  return r.exitCode == 0 ? int(r.output.trimmed().split('\n').size()) : 0;
}

// The whole screen as another program sees it.
QImage screen() {
  ToolRun r = run("import", {"-window", "root", "png:-"});
  return QImage::fromData(r.output, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Comparing sizes first keeps the pixel reads in range. The mask drops the alpha byte, so colours
// alone decide.
bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

std::vector<fs::path> pngs(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  // With the error code, a folder that doesn't exist yet gives an empty list instead of an
  // exception, so tests can count files before the first capture.
  for (const auto& e : fs::directory_iterator(folder, error))
    if (e.path().extension() == ".png") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

class Suite {
 public:
  fs::path root;
  std::vector<std::unique_ptr<QProcess>> helpers;
  QString busAddress;

  void start() {
    root = fs::path(PICTROVE_X11_TEST_ROOT) / "app-x11";
    // Captures and histories left by an earlier run would upset the file counts.
    fs::remove_all(root);
    fs::create_directories(root);
    // Every pixel differs from its neighbours, so a misplaced crop shows.
    QImage pattern(1920, 1080, QImage::Format_RGB32);
    // Pixel (0, 0) is (0, 0, 0), (1, 0) is (7, 0, 1) and (0, 1) is (0, 5, 3). As 7 and 5 are odd,
    // colours repeat only after 256 pixels in either direction, so smaller shifts show too.
    for (int y = 0; y < pattern.height(); ++y)
      for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + 3 * y) % 256));
    QString background = QString::fromStdString((root / "background.png").string());
    pattern.save(background);
    run("display", {"-window", "root", background}, 20000);

    // Standard output stays readable through the returned pointer, which is valid until stop
    // clears helpers; moving the unique_ptr doesn't move the process object.
    auto spawn = [this](const QString& program, const QStringList& arguments) {
      auto process = std::make_unique<QProcess>();
      process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      process->start(program, arguments);
      process->waitForStarted();
      QProcess* raw = process.get();
      helpers.push_back(std::move(process));
      return raw;
    };
    spawn("openbox", {});
    spawn("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                     "--SetDockType", "true", "--expand", "false"});
    // With --nofork the daemon stays our direct child, so stop can end it. Its address arrives as
    // a line on standard output; if none comes in time, busAddress stays empty and SetUp fails
    // each test.
    QProcess* bus = spawn("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    bus->waitForReadyRead(5000);
    busAddress = QString::fromUtf8(bus->readLine()).trimmed();
    std::this_thread::sleep_for(500ms);
  }

  void stop() {
    // Last started, first stopped: the bus, then the tray, then the window manager.
    for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
      (*it)->terminate();
      if (!(*it)->waitForFinished(3000)) (*it)->kill();
    }
    helpers.clear();
  }
};

Suite* suite = nullptr;

class AppOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite = new Suite;
    suite->start();
  }
  static void TearDownTestSuite() {
    suite->stop();
    delete suite;
    suite = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server";
    ASSERT_FALSE(suite->busAddress.isEmpty()) << "no session bus";
    // Test names are unique within the suite, so no two tests share settings, history or captures.
    home = suite->root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(home / ".config" / "pictrove");
    fs::create_directories(home / "run");
    fs::create_directories(home / "tmp");
    // The XDG rules want the runtime folder open to its owner alone.
    fs::permissions(home / "run", fs::perms::owner_all);
    // Named but not created: creating it is left to the app.
    saveFolder = home / "Shots";
  }

  void TearDown() override { quit(); }

  // The settings must be on disk before the process starts; the temporary stream is closed at the
  // end of its statement. The path goes into the JSON unescaped, so it must hold no quotes or
  // backslashes.
  void launch(const std::string& saveFolderPath) {
    std::ofstream(home / ".config" / "pictrove" / "defaults.json")
        << R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" << saveFolderPath << R"("}})";
    app = std::make_unique<QProcess>();
    app->setProcessEnvironment(environment());
    app->setProcessChannelMode(QProcess::ForwardedChannels);
    app->start(QString::fromStdString(PICTROVE_APP), {});
    ASSERT_TRUE(app->waitForStarted());
    // Its tray icon shows once start-up, shortcuts included, is done.
    ASSERT_TRUE(waitFor([] { return run("xdotool", {"search", "--class", "^Pictrove$"}).exitCode == 0; }));
    std::this_thread::sleep_for(200ms);
  }

  // Starts from the runner's environment, which keeps DISPLAY and PATH, then points every folder
  // into this test's home. heldFolder and history rely on the same paths.
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char* name, const fs::path& p) { env.insert(name, QString::fromStdString(p.string())); };
    set("HOME", home);
    set("XDG_CONFIG_HOME", home / ".config");
    set("XDG_DATA_HOME", home / "data");
    set("XDG_RUNTIME_DIR", home / "run");
    set("XDG_CACHE_HOME", home / "cache");
    set("TMPDIR", home / "tmp");
    env.insert("DBUS_SESSION_BUS_ADDRESS", suite->busAddress);
    // An inherited choice such as "offscreen" would keep the windows off the X server.
    env.remove("QT_QPA_PLATFORM");
    return env;
  }

  void quit() {
    // TearDown also runs when SetUp failed or the test never launched the app.
    if (!app) return;
    app->terminate();
    if (!app->waitForFinished(5000)) app->kill();
    // On Unix, Qt reports a process ended by a signal as CrashExit, so the app has to catch the
    // terminate request and exit by itself.
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    app.reset();
    // Nothing of ours ever went through the temporary folder.
    EXPECT_TRUE(fs::is_empty(home / "tmp"));
  }

  fs::path heldFolder() const { return home / "run" / "pictrove" / "Pictrove Held"; }
  // Reads the file afresh on each call, so polling sees new entries.
  std::vector<HistoryEntry> history() const { return HistoryStore(home / "data" / "Pictrove" / "History.json").load().entries; }

  void press(const char* keys) { xdotool({"key", keys}); }

  void pickerOpens() {
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Picker$"); })) << "no picker";
    std::this_thread::sleep_for(150ms);
  }

  // One new file in `folder`, named by the default pattern, equal to `expected`.
  fs::path expectNewCapture(const fs::path& folder, std::size_t before, const QImage& expected) {
    // The caller counts the files before pressing the key and passes that as `before`. Since this
    // returns a path, it can't use ASSERT; on a wrong count it records a failure and returns an
    // empty path.
    std::vector<fs::path> files;
    EXPECT_TRUE(waitFor([&] {
      files = pngs(folder);
      return files.size() > before;
    })) << "no new file in " << folder;
    if (files.size() != before + 1) {
      ADD_FAILURE() << files.size() - before << " new files";
      return {};
    }
    std::vector<fs::path> all = pngs(folder);
    // Picked by write time because names mislead: "10.00.00 2.png" sorts before "10.00.00.png", a
    // space being lower than a dot.
    fs::path newest = *std::max_element(all.begin(), all.end(), [](const fs::path& a, const fs::path& b) {
      return fs::last_write_time(a) < fs::last_write_time(b);
    });
    EXPECT_TRUE(std::regex_match(newest.filename().string(),
                                 std::regex(R"(Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d( \d+)?\.png)")))
        << newest;
    QImage saved(QString::fromStdString(newest.string()));
    EXPECT_TRUE(samePixels(saved.convertToFormat(QImage::Format_RGB32), expected))
        << newest << " " << saved.width() << "×" << saved.height() << " against " << expected.width() << "×"
        << expected.height();
    std::vector<HistoryEntry> entries;
    // The history may be written after the image, so this waits until its first entry is the new
    // file.
    EXPECT_TRUE(waitFor([&] {
      entries = history();
      return !entries.empty() && entries.front().path == newest.string();
    })) << "the history has no entry for " << newest;
    return newest;
  }

  fs::path home;
  fs::path saveFolder;
  std::unique_ptr<QProcess> app;
};

TEST_F(AppOnX11, EachKindOfCaptureSavesWhatIsOnTheScreen) {
  launch(saveFolder.string());
  QImage before = screen();
  ASSERT_FALSE(before.isNull());

  // A window of another program, over the pattern.
  QString pictureFile = QString::fromStdString((home / "window.png").string());
  // Flipped upside down, so the window's content differs from the pattern around it.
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
  // Each call overwrites m, so the frame extents must be read out of it before the first call.
  auto field = [&](const char* name) {
    EXPECT_TRUE(std::regex_search(info, m, std::regex(std::string(name) + R"(:\s+(-?\d+))"))) << name;
    return std::stoi(m[1]);
  };
  // The window as the person sees it: the client plus the manager's frame.
  ASSERT_TRUE(std::regex_search(extents, m, std::regex(R"((\d+), (\d+), (\d+), (\d+))"))) << extents;
  // The property lists left, right, top, bottom. With extents 1, 1, 20, 5 and a 320×200 client at
  // (601, 420), the frame is 322×225 at (600, 400).
  int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
  QRect windowFrame(field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                    field("Width") + left + right, field("Height") + top + bottom);
  // Every expected image is cut from this grab, so the screen must look the same again after each
  // step.
  QImage withWindow = screen();

  struct Step {
    const char* name;
    const char* keys;
    std::function<void()> pick;
    QRect expected;
  };
  // Order matters: "same area" has no picking of its own and repeats the rectangle of the step
  // before. The drag's end point is exclusive: 150 to 451 gives 301 columns, 120 to 271 gives 151
  // rows.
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
    // A picker still closing would satisfy the next step's pickerOpens too early.
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  }
  viewer.terminate();
  viewer.waitForFinished();
  // Every capture lies where the settings said, outside any temporary folder.
  for (const HistoryEntry& entry : history()) EXPECT_EQ(fs::path(entry.path).parent_path(), saveFolder);
}

TEST_F(AppOnX11, EscapeLeavesNothingAndASecondPressWhilePickingIsHarmless) {
  launch(saveFolder.string());
  QImage before = screen();
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+4");
  pickerOpens();
  press("ctrl+shift+4");
  // Nothing happening can't be polled for, so a fixed wait gives a second picker time to appear.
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
  // From (10, 10) to (60, 40) is 50 by 30 pixels.
  xdotool({"mousemove", "10", "10", "mousedown", "1", "mousemove", "60", "40", "mouseup", "1"});
  expectNewCapture(saveFolder, 0, before.copy(10, 10, 50, 30));
  // Leaves time for a stray second file before the count.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pngs(saveFolder).size(), 1u);
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Picker$"));
}

TEST_F(AppOnX11, AnUnwritableSaveFolderKeepsTheCaptureInTheHoldingFolder) {
  // A plain file stands where the parent folder should be, so creating "Shots" fails even for
  // root, whom permission bits wouldn't stop.
  std::ofstream(home / "a-file") << "not a folder";
  launch((home / "a-file" / "Shots").string());
  QImage before = screen();
  press("ctrl+shift+3");
  fs::path held = expectNewCapture(heldFolder(), 0, before);
  // Exactly 0600: nobody but the owner can read a held capture.
  EXPECT_EQ(fs::status(held).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The person is told, in an alert of its own.
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove$"); }));
}

TEST_F(AppOnX11, ASecondLaunchOpensSettingsInTheFirst) {
  launch(saveFolder.string());
  QProcess second;
  // The same home and bus as the first launch, so the two can find each other.
  second.setProcessEnvironment(environment());
  second.start(QString::fromStdString(PICTROVE_APP), {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); }));
  // The second process has already exited, so the Settings window belongs to the first.
  EXPECT_EQ(app->state(), QProcess::Running);
}

}  // namespace
}  // namespace pictrove

int main(int argc, char** argv) {
  // Outlives every QProcess of the suite and the tests, as it lasts until the run returns.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
