// Clicks and keys drawn into recordings of the built application: the ring
// found in the saved video by ffmpeg, and key labels kept away from password
// fields of a GTK window on the accessibility bus. Labelled x11.
#include <cmath>
#include <cstdio>

#include "tests/App/X11/AppSession.h"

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

  // Records the area from (200, 150) to (601, 451).
  void startRecording() {
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+6");
    pickerOpens();
    xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "400", "300", "mousemove", "601", "451",
             "mouseup", "1"});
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
    target = std::make_unique<QProcess>();
    target->setProcessEnvironment(environment());
    target->start("/usr/bin/python3", {QStringLiteral(PICTROVE_TESTS_SOURCE "/App/X11/typing_target.py"), kind});
    ASSERT_TRUE(target->waitForStarted());
    ASSERT_TRUE(waitFor([&] {
      target->waitForReadyRead(100);
      return target->canReadLine() && target->readLine().trimmed() == "shown";
    }, 15000ms)) << "the typing target never showed: " << target->readAllStandardError().toStdString();
  }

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
  std::this_thread::sleep_for(1000ms);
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
  int lastFrameChanged = -1;
  QImage first;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", n);
    QImage frame(QString::fromStdString((frames / name).string()));
    if (frame.isNull()) break;
    if (first.isNull()) first = frame;
    int around = 0;
    for (int degrees = 0; degrees < 360; degrees += 15)
      for (int radius = 11; radius <= 29; ++radius) {
        const double a = degrees * M_PI / 180;
        QPoint p = click + QPoint(int(std::lround(radius * std::cos(a))), int(std::lround(radius * std::sin(a))));
        if (frame.rect().contains(p) && changed(frame.pixelColor(p), first.pixelColor(p))) {
          ++around;
          break;
        }
      }
    lastFrameChanged = around;
    // Most directions show the ring.
    if (around >= 18) ++ringFrames;
  }
  EXPECT_EQ(lastFrameChanged, 0) << "the ring stayed";
  EXPECT_GE(ringFrames, 1) << "no frame shows the ring";
  EXPECT_LE(ringFrames, 30) << "the ring outlived its half second";
}

TEST_F(RecordingExtrasOnX11, KeysShowForAPlainFieldAndNeverForAPasswordField) {
  launchRecording(R"({"countdownSeconds": 0, "showKeystrokes": true, "showAllKeystrokes": true})");
  startRecording();

  startTarget("password");
  // Nothing of the password, not even a shortcut while the field has the keyboard.
  xdotool({"type", "--delay", "40", "secret"});
  press("ctrl+a");
  EXPECT_FALSE(waitFor([] { return visibleWindowNamed(overlayTitle); }, 1500ms)) << "keys of a password field showed";
  target->terminate();
  target->waitForFinished(3000);

  startTarget("plain");
  xdotool({"type", "--delay", "40", "hello"});
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed(overlayTitle); }, 5000ms)) << "typing in a plain field never showed";
  stopRecording();
}

}  // namespace
}  // namespace pictrove::x11test
