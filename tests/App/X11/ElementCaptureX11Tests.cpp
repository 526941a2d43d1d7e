// Element and clean captures of the built application against a GTK window
// on the accessibility bus, checked against ImageMagick's grabs. Labelled x11.
#include <signal.h>

#include <fstream>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/App/X11/AppSession.h"
#include "tests/Support/PrivateBus.h"

namespace pictrove::x11test {
namespace {

// Drives the running application with synthetic keys, pointer moves and clicks, and judges the PNG
// files it saves against what the screen showed. A test launches the application with preferences
// written as JSON, then starts a Python helper whose first output line says its windows are up
// and, for the "element" kind, gives the rectangles of its button and frame. Captures are checked
// by pixels, or by size alone where the helper is stopped. The fixture owns the helpers through
// targets, and TearDown quits the application before it ends them.
const QString targetTitle = QStringLiteral("^Pictrove element target$");

// Reads the four numbers as x, y, width and height: [10, 20, 80, 30] becomes a rectangle at (10,
// 20) that is 80 wide and 30 high.
QRect rect(const QJsonValue& value) {
  QJsonArray a = value.toArray();
  return {a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
}

class CaptureFlowsOnX11 : public AppOnX11 {
 protected:
  void TearDown() override {
    quit();
    // A stopped process doesn't act on SIGTERM until it is continued, so SIGCONT goes first. This
    // covers a test that left at a failed ASSERT while its helper was still stopped. One that
    // hasn't ended after 3 seconds is killed.
    for (auto& target : targets) {
      ::kill(pid_t(target->processId()), SIGCONT);
      target->terminate();
      if (!target->waitForFinished(3000)) target->kill();
    }
    targets.clear();
  }

  // The text in extra lands after the brace that closes preferences.v1 and before the outer one,
  // so it has to begin with a comma. The folder's path goes in unescaped and must hold no quotes
  // or backslashes.
  void launchElementCapture(const std::string& extra = {}) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "elementCapture": {"enabled": true}})" + extra + "}");
  }

  // Starts the GTK window(s) on the bus the application uses; the first
  // line they print.
  QByteArray startTargets(const char* kind) {
    auto target = std::make_unique<QProcess>();
    target->setProcessEnvironment(environment());
    // Warnings on standard error stay out of the line the caller parses, and can still be quoted
    // if the wait fails.
    target->setProcessChannelMode(QProcess::SeparateChannels);
    target->start("/usr/bin/python3", {QStringLiteral(PICTROVE_TESTS_SOURCE "/App/X11/capture_targets.py"), kind});
    // EXPECT, not ASSERT, as gtest's ASSERT needs a function that returns void.
    EXPECT_TRUE(target->waitForStarted());
    QByteArray line;
    EXPECT_TRUE(waitFor([&] {
      // No event loop runs here, so this call is what takes in the helper's output. The
      // canReadLine check keeps a half-written line from being returned.
      target->waitForReadyRead(100);
      if (target->canReadLine()) line = target->readLine().trimmed();
      return !line.isEmpty();
    }, 15000ms)) << "the target window never showed: " << target->readAllStandardError().toStdString();
    targets.push_back(std::move(target));
    std::this_thread::sleep_for(300ms);
    return line;
  }

  // The window as the person sees it: the client plus the manager's frame.
  static QRect windowFrame(const QString& title) {
    QString id = QString::fromUtf8(
        run("xdotool", {"search", "--onlyvisible", "--name", title}).output.trimmed().split('\n').front());
    std::string info = run("xwininfo", {"-id", id}).output.toStdString();
    // The property lists its widths as left, right, top, bottom, the order they are read in below.
    std::string extents = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).output.toStdString();
    std::smatch m;
    auto field = [&](const char* name) {
      EXPECT_TRUE(std::regex_search(info, m, std::regex(std::string(name) + R"(:\s+(-?\d+))"))) << name;
      return std::stoi(m[1]);
    };
    EXPECT_TRUE(std::regex_search(extents, m, std::regex(R"((\d+), (\d+), (\d+), (\d+))"))) << extents;
    // The widths are copied out before field runs, since field searches into the same m. With a
    // client of 800 × 600 at (100, 130) and widths 2, 2, 28, 2, the result is 804 × 630 at (98,
    // 102).
    int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
    return {field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
            field("Width") + left + right, field("Height") + top + bottom};
  }

  void moveTo(QPoint p) { xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}); }

  // Destroying a QProcess kills a program still running, so a helper lives as long as its place in
  // this list.
  std::vector<std::unique_ptr<QProcess>> targets;
};

TEST_F(CaptureFlowsOnX11, APickedButtonIsItsExtentsAndUpGivesTheFrameAroundIt) {
  launchElementCapture();
  QJsonObject reported = QJsonDocument::fromJson(startTargets("element")).object();
  QRect button = rect(reported["button"]), frame = rect(reported["frame"]);
  ASSERT_FALSE(button.isEmpty());
  // QRect::contains also holds for equal rectangles, hence the second condition: Up must have
  // somewhere different to go.
  ASSERT_TRUE(frame.contains(button) && frame != button) << "the frame holds the button";
  // The pointer is parked away so that the grab, which both captures are compared with, shows no
  // hover on the button.
  moveTo({1700, 900});
  std::this_thread::sleep_for(300ms);
  QImage before = screen();

  // The button under the pointer, clicked.
  press("super+shift+e");
  pickerOpens();
  // Two moves, 5 pixels apart, so the pointer is seen to travel over the button before it rests at
  // its centre.
  moveTo(button.center() + QPoint(5, 0));
  moveTo(button.center());
  std::this_thread::sleep_for(700ms);
  xdotool({"click", "1"});
  fs::path shot = expectNewCapture(saveFolder, 0, before.copy(button));
  // The picker must be gone before the shortcut is pressed again, or the second pickerOpens could
  // be satisfied by the first picker.
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  ASSERT_FALSE(shot.empty());

  // Up goes to the frame around it; Return picks.
  moveTo({1700, 900});
  std::this_thread::sleep_for(300ms);
  press("super+shift+e");
  pickerOpens();
  moveTo(button.center() + QPoint(5, 0));
  moveTo(button.center());
  std::this_thread::sleep_for(700ms);
  press("Up");
  std::this_thread::sleep_for(200ms);
  press("Return");
  expectNewCapture(saveFolder, 1, before.copy(frame));
}

TEST_F(CaptureFlowsOnX11, AStoppedProgramNeverHoldsUpThePickerAndAClickGivesItsWholeWindow) {
  launchElementCapture();
  QJsonObject reported = QJsonDocument::fromJson(startTargets("element")).object();
  QRect button = rect(reported["button"]);
  // Measured while the helper still runs; from the SIGSTOP on it answers nothing, though its
  // window stays on the screen.
  QRect window = windowFrame(targetTitle);
  moveTo({1700, 900});
  ASSERT_EQ(::kill(pid_t(targets.front()->processId()), SIGSTOP), 0);

  press("super+shift+e");
  pickerOpens();
  // Every move asks the stopped program; the picker keeps up regardless.
  auto started = std::chrono::steady_clock::now();
  // The offsets run from (0, 0) to (27, 9).
  for (int i = 0; i < 10; ++i) moveTo(button.center() + QPoint(i * 3, i));
  moveTo(button.center());
  xdotool({"click", "1"});
  std::vector<fs::path> files;
  ASSERT_TRUE(waitFor([&] { return !(files = pngs(saveFolder)).empty(); }, 8000ms)) << "no capture";
  // The clock covers the moves, the click and the saving. The wait above allows 8 seconds, so a
  // capture that comes after 7 is reported here as slow and not as missing.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
  QImage saved(QString::fromStdString(files.front().string()));
  EXPECT_EQ(saved.size(), window.size()) << "the whole window, not a part of it";
  ::kill(pid_t(targets.front()->processId()), SIGCONT);
}

TEST_F(CaptureFlowsOnX11, WithoutTheAccessibilityBusTheRequestShowsOnceAndWholeWindowsArePicked) {
  // A bus that can't start the accessibility bus, and no address left on
  // the screen by an earlier one.
  PrivateBus bus(home / "bus", {"HOME=" + home.string(), "PATH=/usr/bin:/bin"});
  ASSERT_FALSE(bus.address().empty());
  // Set before the launch, so that the application and the helper start with this bus.
  busAddress = QString::fromStdString(bus.address());
  run("xprop", {"-root", "-remove", "AT_SPI_BUS"});
  launchElementCapture();
  startTargets("element");
  QRect window = windowFrame(targetTitle);
  moveTo({1700, 900});
  std::this_thread::sleep_for(300ms);
  QImage before = screen();

  press("super+shift+e");
  // The anchors matter: "^Pictrove$" doesn't match the picker, whose title is "Pictrove Picker".
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove$"); })) << "no request";
  EXPECT_TRUE(waitFor([this] {
    return std::regex_search(defaultsText(), std::regex(R"("elementCapture.askedForAccessibility"\s*:\s*true)"));
  }));
  // The desktop here has no accessibility settings to open: the only
  // answer picks a window.
  press("Return");
  pickerOpens();
  moveTo(window.center());
  std::this_thread::sleep_for(300ms);
  xdotool({"click", "1"});
  expectNewCapture(saveFolder, 0, before.copy(window));
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));

  // Asked once: the next run goes straight to the picker.
  press("super+shift+e");
  pickerOpens();
  // Checked once the picker is up, when a request shown in its place would have had time to
  // appear.
  EXPECT_FALSE(visibleWindowNamed("^Pictrove$"));
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  // Still the one file from the first pick: Escape saved nothing.
  EXPECT_EQ(pngs(saveFolder).size(), 1u);
}

TEST_F(CaptureFlowsOnX11, CleanCaptureLeavesBannersAndTheDesktopOutWhileItsSwitchesAreOn) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "afterScreenshot": "save", "cleanCapture": {"hideNotifications": true, "hideDesktopIcons": true}}})");
  moveTo({1700, 900});
  // Here count is the number of captures already saved. The wait ends when there are more, and the
  // newest by write time is taken, so the order of the file names doesn't matter.
  auto fullScreenOf = [this](std::size_t count) {
    press("ctrl+shift+3");
    std::vector<fs::path> files;
    EXPECT_TRUE(waitFor([&] { return (files = pngs(saveFolder)).size() > count; })) << "no capture";
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return QImage(QString::fromStdString(files.back().string())).convertToFormat(QImage::Format_RGB32);
  };
  // An ASSERT that fails in this lambda leaves only the lambda; the test body goes on. xdotool's
  // search exits with 0 when a window matches, which dropTargets uses the other way round.
  auto showTargets = [this] {
    ASSERT_EQ(startTargets("clean"), "shown");
    ASSERT_TRUE(waitFor([] { return run("xdotool", {"search", "--onlyvisible", "--class", "^Dunst$"}).exitCode == 0; }));
  };
  auto dropTargets = [this] {
    for (auto& target : targets) {
      target->terminate();
      target->waitForFinished(3000);
    }
    targets.clear();
    ASSERT_TRUE(waitFor([] { return run("xdotool", {"search", "--onlyvisible", "--class", "^Dunst$"}).exitCode != 0; }));
    std::this_thread::sleep_for(300ms);
  };

  showTargets();
  QImage shown = screen();
  // The banner and the desktop window are on the screen itself.
  ASSERT_EQ(shown.pixel(1300, 100) & 0xFFFFFF, 0xC03030u);
  // The mask drops the alpha byte, leaving red, green and blue to compare.
  ASSERT_EQ(shown.pixel(150, 160) & 0xFFFFFF, 0x30A040u);
  // Taken while the banner and the desktop window are still up; the grab it must equal is made
  // after dropTargets has removed them.
  QImage clean = fullScreenOf(0);
  dropTargets();
  QImage without = screen();
  EXPECT_TRUE(samePixels(clean, without)) << "the capture isn't the screen without them";

  // Both switches off again, through the palette, each with its note.
  for (const char* title : {"Hide or Show Notifications in Captures", "Hide or Show Desktop Icons in Captures"}) {
    press("super+shift+k");
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Command Palette$"); }));
    std::this_thread::sleep_for(300ms);
    xdotool({"type", "--delay", "20", title});
    press("Return");
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Command Palette$"); }));
    std::this_thread::sleep_for(300ms);
  }
  // Both values are looked for in one reading of the stored text, so the wait ends only when the
  // two switches are saved as off together.
  EXPECT_TRUE(waitFor([this] {
    std::string text = defaultsText();
    return std::regex_search(text, std::regex(R"("hideNotifications"\s*:\s*false)")) &&
           std::regex_search(text, std::regex(R"("hideDesktopIcons"\s*:\s*false)"));
  })) << defaultsText();
  // Let the notes go before the next capture.
  std::this_thread::sleep_for(4s);

  showTargets();
  shown = screen();
  // One capture is already in the folder, hence 1.
  QImage plain = fullScreenOf(1);
  EXPECT_TRUE(samePixels(plain, shown)) << "with the switches off the capture is the screen as it is";
  dropTargets();
}

}  // namespace
}  // namespace pictrove::x11test
