// Clicks and keys drawn into recordings of the built application and logged
// beside them: the ring found in the saved video by ffmpeg, key labels and
// repro steps kept away from password fields of a GTK window on the
// accessibility bus, and the elements that window's program names for a
// click. Labelled x11.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/App/X11/AppSession.h"
#include "tests/Support/PrivateBus.h"

namespace pictrove::x11test {
namespace {

const QString overlayTitle = QStringLiteral("^Pictrove Clicks and Keys$");

class RecordingExtrasOnX11 : public AppOnX11 {
 protected:
  void TearDown() override {
    quit();
    if (target) {
      target->terminate();
      if (!target->waitForFinished(3000)) target->kill();
    }
  }

  void launchRecording(const std::string& recording) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "recording": )" + recording + "}}");
  }

  // Every key shown and the repro steps written, while recording the area.
  void recordShowingAndLoggingKeys() {
    launchRecording(
        R"({"countdownSeconds": 0, "showKeystrokes": true, "showAllKeystrokes": true, "writeReproSteps": true})");
    startRecording();
  }

  // Records the area from (200, 150) to (601, 451).
  void startRecording() {
    pickRecordingArea();
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
    std::this_thread::sleep_for(500ms);
  }

  fs::path stopRecording() {
    press("ctrl+shift+6");
    fs::path movie;
    EXPECT_TRUE(waitFor([&] {
      std::error_code error;
      for (const auto& e : fs::directory_iterator(saveFolder, error))
        if (e.path().extension() == ".mp4") movie = e.path();
      return !movie.empty();
    }, 20000ms)) << "no recording saved";
    return movie;
  }

  void startTarget(const char* kind) {
    QByteArray line = startProgram("typing_target.py", kind);
    ASSERT_EQ(line, "shown");
  }

  // The window of capture_targets.py holding a button; the button's extents
  // as the program reports them on the accessibility bus.
  QRect startButtonTarget() {
    QJsonArray a = QJsonDocument::fromJson(startProgram("capture_targets.py", "element")).object()["button"].toArray();
    return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
  }

  // Starts one of the GTK windows on the application's bus; the first line it prints.
  QByteArray startProgram(const char* script, const char* kind) {
    target = std::make_unique<QProcess>();
    target->setProcessEnvironment(environment());
    target->start("/usr/bin/python3", {QStringLiteral(PICTROVE_TESTS_SOURCE "/App/X11/") + script, kind});
    EXPECT_TRUE(target->waitForStarted());
    QByteArray line;
    EXPECT_TRUE(waitFor([&] {
      target->waitForReadyRead(100);
      if (target->canReadLine()) line = target->readLine().trimmed();
      return !line.isEmpty();
    }, 15000ms)) << script << " never showed: " << target->readAllStandardError().toStdString();
    std::this_thread::sleep_for(300ms);
    return line;
  }

  void stopTarget() {
    target->terminate();
    target->waitForFinished(3000);
    target.reset();
  }

  // The repro steps written beside `movie`.
  static QJsonObject sidecar(const fs::path& movie) {
    fs::path file = movie;
    file.replace_extension(".repro.json");
    EXPECT_TRUE(waitFor([&] { return fs::exists(file); }, 10000ms)) << "no repro steps beside " << movie;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text.str())).object();
  }

  static std::vector<QJsonObject> events(const QJsonObject& log, const char* kind) {
    std::vector<QJsonObject> out;
    for (const QJsonValue& e : log["events"].toArray())
      if (e.toObject()["kind"].toString() == QLatin1String(kind)) out.push_back(e.toObject());
    return out;
  }

  void runFromPalette(const char* title);

  std::unique_ptr<QProcess> target;
};

// Whether a pixel of a frame differs plainly from the still before the
// click, beyond what the video's compression changes.
bool changed(QColor now, QColor before) {
  return std::abs(now.red() - before.red()) + std::abs(now.green() - before.green()) +
             std::abs(now.blue() - before.blue()) >
         90;
}

TEST_F(RecordingExtrasOnX11, AClickIsDrawnIntoTheVideoWhereItHappened) {
  launchRecording(R"({"countdownSeconds": 0, "showClicks": true, "showCursor": false})");
  startRecording();
  // In the area, on the bare root window.
  xdotool({"mousemove", "300", "250", "click", "1"});
  std::this_thread::sleep_for(150ms);
  xdotool({"mousemove", "900", "700"});
  std::this_thread::sleep_for(1500ms);
  fs::path movie = stopRecording();
  ASSERT_FALSE(movie.empty());

  // Every frame; the ring's stroke lies about 11 to 29 pixels from the click.
  const fs::path frames = home / "frames";
  fs::create_directories(frames);
  ToolRun extract = run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(movie.string()), "-vf", "fps=30",
                                   QString::fromStdString((frames / "%03d.png").string())}, 30000);
  ASSERT_EQ(extract.exitCode, 0);
  const QPoint click(100, 100);  // the click in the area's own pixels
  int ringFrames = 0;
  bool goneAfterwards = false;
  // Settings promises green rings: what changed is green, not dark.
  int changedPixels = 0, greenPixels = 0;
  QImage first;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", n);
    QImage frame(QString::fromStdString((frames / name).string()));
    if (frame.isNull()) break;
    if (first.isNull()) first = frame;
    int around = 0;
    for (int degrees = 0; degrees < 360; degrees += 15) {
      const double a = degrees * M_PI / 180;
      auto at = [&](int radius) {
        return click + QPoint(int(std::lround(radius * std::cos(a))), int(std::lround(radius * std::sin(a))));
      };
      // The changed stretch along this direction; its middle is the ring's
      // own colour, its ends blend with the picture under it.
      int from = 0, to = 0;
      for (int radius = 11; radius <= 29; ++radius) {
        QPoint p = at(radius);
        if (!frame.rect().contains(p) || !changed(frame.pixelColor(p), first.pixelColor(p))) continue;
        if (from == 0) from = radius;
        to = radius;
      }
      if (from == 0) continue;
      ++around;
      QColor c = frame.pixelColor(at((from + to) / 2));
      ++changedPixels;
      greenPixels += c.green() > c.red() + 15 && c.green() > c.blue() + 10;
    }
    // Most directions show the ring.
    if (around >= 18) ++ringFrames;
    // Timed by frames, not by when the test pressed Stop: a busy machine
    // may end the file soon after the ring fades.
    if (ringFrames > 0 && around == 0) goneAfterwards = true;
  }
  EXPECT_TRUE(goneAfterwards) << "the ring stayed";
  EXPECT_GE(ringFrames, 1) << "no frame shows the ring";
  EXPECT_LE(ringFrames, 30) << "the ring outlived its half second";
  EXPECT_GE(greenPixels * 10, changedPixels * 8) << greenPixels << " of " << changedPixels << " ring pixels are green";
}

// The frames of `movie` as ffmpeg decodes them, at 30 a second.
std::vector<QImage> framesOf(const fs::path& movie, const fs::path& folder) {
  fs::create_directories(folder);
  ToolRun extract = run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(movie.string()), "-vf", "fps=30",
                                   QString::fromStdString((folder / "%03d.png").string())}, 30000);
  EXPECT_EQ(extract.exitCode, 0);
  std::vector<QImage> frames;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", n);
    QImage frame(QString::fromStdString((folder / name).string()));
    if (frame.isNull()) break;
    frames.push_back(frame);
  }
  return frames;
}

TEST_F(RecordingExtrasOnX11, AShortcutsLabelIsDrawnInsideTheRecordedArea) {
  launchRecording(R"({"countdownSeconds": 0, "showKeystrokes": true, "showCursor": false})");
  startRecording();
  startTarget("plain");
  press("ctrl+shift+l");
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed(overlayTitle); }, 10000ms)) << "the label never showed";
  std::this_thread::sleep_for(500ms);
  fs::path movie = stopRecording();
  ASSERT_FALSE(movie.empty());

  // The area is 401×301 pixels; the label is centred across it, its bottom
  // 90 pixels above the area's: a row through its middle, in the area's pixels.
  std::vector<QImage> frames = framesOf(movie, home / "frames");
  ASSERT_FALSE(frames.empty());
  const QImage& first = frames.front();
  int labelled = 0;
  for (const QImage& frame : frames) {
    int differing = 0, looked = 0;
    for (int x = 150; x <= 250; x += 5)
      for (int y = 185; y <= 195; y += 5) {
        ++looked;
        if (changed(frame.pixelColor(x, y), first.pixelColor(x, y))) ++differing;
      }
    if (differing * 2 > looked) ++labelled;
  }
  EXPECT_GE(labelled, 5) << "no frame shows the label";
}

TEST_F(RecordingExtrasOnX11, KeysOfAPasswordFieldNeitherShowNorAreLoggedWhileAPlainFieldsDo) {
  recordShowingAndLoggingKeys();

  startTarget("password");
  // Nothing of the password, not even a shortcut or Return while the field
  // has the keyboard.
  xdotool({"type", "--delay", "40", "secret"});
  press("ctrl+a");
  press("Return");
  EXPECT_FALSE(waitFor([] { return visibleWindowNamed(overlayTitle); }, 1500ms)) << "keys of a password field showed";
  stopTarget();

  startTarget("plain");
  xdotool({"type", "--delay", "40", "hello"});
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed(overlayTitle); }, 5000ms)) << "typing in a plain field never showed";
  press("ctrl+a");
  std::this_thread::sleep_for(500ms);
  fs::path movie = stopRecording();
  ASSERT_FALSE(movie.empty());

  QJsonObject log = sidecar(movie);
  EXPECT_TRUE(log["accessibility"].toBool());
  // The shortcut of the plain field only; plain typing is never a step, and
  // the key that stops the recording may or may not make it in.
  std::vector<QJsonObject> keys;
  for (const QJsonObject& key : events(log, "key"))
    if (key["keyName"].toString() != "6") keys.push_back(key);
  ASSERT_EQ(keys.size(), 1u) << QJsonDocument(log).toJson().toStdString();
  EXPECT_EQ(keys[0]["keyName"].toString(), "a");
  EXPECT_EQ(keys[0]["modifiers"].toArray(), QJsonArray{"control"});
}

TEST_F(RecordingExtrasOnX11, AClickOnAGtkButtonIsLoggedWithItsRoleTitleAndPlaceInTheArea) {
  launchRecording(R"({"countdownSeconds": 0, "writeReproSteps": true})");
  const QRect button = startButtonTarget();
  const QPoint click = button.center();
  const QRect area(200, 150, 401, 301);
  ASSERT_TRUE(area.contains(click)) << "the button lies outside the recorded area";
  startRecording();
  xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1"});
  std::this_thread::sleep_for(1000ms);
  fs::path movie = stopRecording();
  ASSERT_FALSE(movie.empty());

  QJsonObject log = sidecar(movie);
  EXPECT_TRUE(log["accessibility"].toBool());
  std::vector<QJsonObject> clicks = events(log, "click");
  ASSERT_EQ(clicks.size(), 1u) << QJsonDocument(log).toJson().toStdString();
  const QJsonObject& c = clicks.front();
  EXPECT_EQ(c["role"].toString(), "AXButton");
  EXPECT_EQ(c["title"].toString(), "Press me");
  EXPECT_EQ(c["window"].toString(), "Pictrove element target");
  EXPECT_TRUE(c["inRecording"].toBool());
  EXPECT_EQ(c["x"].toDouble(), click.x() - area.x());
  EXPECT_EQ(c["y"].toDouble(), click.y() - area.y());
  EXPECT_GT(c["time"].toDouble(), 0.3);
}

// Runs an action by its title through the command palette.
void RecordingExtrasOnX11::runFromPalette(const char* title) {
  press("super+shift+k");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Command Palette$"); })) << "no palette";
  ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }));
  xdotool({"type", "--delay", "20", title});
  press("Return");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Command Palette$"); })) << "the palette stays";
}

TEST_F(RecordingExtrasOnX11, AClickAfterAPauseIsLoggedAtAVideoTimeThatLeavesThePauseOut) {
  launchRecording(R"({"countdownSeconds": 0, "writeReproSteps": true})");
  startRecording();
  using Clock = std::chrono::steady_clock;
  xdotool({"mousemove", "300", "250", "click", "1"});
  const Clock::time_point first = Clock::now();
  runFromPalette("Pause Recording");
  std::this_thread::sleep_for(3000ms);
  runFromPalette("Resume Recording");
  xdotool({"mousemove", "350", "300", "click", "1"});
  const double apart = std::chrono::duration<double>(Clock::now() - first).count();
  std::this_thread::sleep_for(500ms);
  fs::path movie = stopRecording();
  ASSERT_FALSE(movie.empty());

  QJsonObject log = sidecar(movie);
  std::vector<QJsonObject> clicks = events(log, "click");
  ASSERT_EQ(clicks.size(), 2u) << QJsonDocument(log).toJson().toStdString();
  const double inVideo = clicks[1]["time"].toDouble() - clicks[0]["time"].toDouble();
  EXPECT_GT(inVideo, 0);
  EXPECT_LT(inVideo, apart - 2.5) << "the paused span counts: " << apart << " s apart, " << inVideo << " s in the video";
  EXPECT_EQ(clicks[1]["x"].toDouble(), 150);
  EXPECT_EQ(clicks[1]["y"].toDouble(), 150);
}

TEST_F(RecordingExtrasOnX11, WithoutTheAccessibilityBusNoKeyShowsAndNoneIsLogged) {
  // A bus that can't start the accessibility bus, and no address left on
  // the screen by an earlier one: no program can say a field is no
  // password field.
  PrivateBus bus(home / "bus", {"HOME=" + home.string(), "PATH=/usr/bin:/bin"});
  ASSERT_FALSE(bus.address().empty());
  busAddress = QString::fromStdString(bus.address());
  run("xprop", {"-root", "-remove", "AT_SPI_BUS"});
  recordShowingAndLoggingKeys();
  startTarget("plain");
  xdotool({"type", "--delay", "40", "hello"});
  press("ctrl+a");
  press("F5");
  EXPECT_FALSE(waitFor([] { return visibleWindowNamed(overlayTitle); }, 2000ms)) << "keys showed without the bus";
  fs::path movie = stopRecording();
  ASSERT_FALSE(movie.empty());

  QJsonObject log = sidecar(movie);
  EXPECT_FALSE(log["accessibility"].toBool());
  EXPECT_TRUE(events(log, "key").empty()) << QJsonDocument(log).toJson().toStdString();
}

}  // namespace
}  // namespace pictrove::x11test
