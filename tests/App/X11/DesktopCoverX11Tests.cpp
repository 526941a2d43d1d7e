// Hiding the desktop icons while recording, in the built application: a
// desktop program's icon window over the root window's published picture;
// the cover lays the picture over the icons, on the screen and in the
// video (read back by ffmpeg), and goes when the recording ends. Labelled x11.
#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

bool isMagenta(QRgb p) { return qRed(p) > 230 && qGreen(p) < 30 && qBlue(p) > 230; }
// Loose enough for a video's colours.
bool isTeal(QRgb p) { return qRed(p) < 60 && std::abs(qGreen(p) - 128) < 35 && std::abs(qBlue(p) - 128) < 35; }

class DesktopCoverOnX11 : public AppOnX11 {
 protected:
  void TearDown() override {
    if (icons) {
      icons->kill();
      icons->waitForFinished();
    }
    AppOnX11::TearDown();
  }

  // The desktop program's icons over its picture, then the application with
  // "Hide desktop icons" on.
  void launchOverIcons(const QStringList& arguments) {
    icons = std::make_unique<QProcess>();
    icons->setProcessEnvironment(environment());
    icons->start(PICTROVE_DESKTOP_ICONS, arguments);
    ASSERT_TRUE(icons->waitForReadyRead(10000));
    ASSERT_EQ(icons->readLine().trimmed(), "shown");
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "recording": {"countdownSeconds": 0, "hideDesktopIcons": true}}})");
    // An icon at (92, 92); the picture beneath it is teal.
    ASSERT_TRUE(waitFor([] { return isMagenta(screen().pixel(92, 92)); })) << "no icons on the desktop";
  }

  // The record shortcut, and the area from (40, 40) to (441, 441) picked.
  void recordTheArea() {
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+6");
    pickerOpens();
    xdotool({"mousemove", "40", "40", "mousedown", "1", "mousemove", "300", "300", "mousemove", "441", "441",
             "mouseup", "1"});
  }

  // The video's last frame's pixel where the icon at (92, 92) sat: the area
  // starts at (40, 40), so at (52, 52) of it.
  static std::optional<QRgb> iconInVideo(const std::string& video) {
    ToolRun frame = run("ffmpeg", {"-v", "error", "-sseof", "-0.5", "-i", QString::fromStdString(video), "-frames:v",
                                   "1", "-f", "image2pipe", "-vcodec", "png", "-"},
                        60000);
    QImage image = QImage::fromData(frame.output, "PNG");
    if (image.isNull()) return std::nullopt;
    return image.pixel(image.width() * 52 / 401, image.height() * 52 / 401);
  }

  std::unique_ptr<QProcess> icons;
};

TEST_F(DesktopCoverOnX11, TheRootPictureCoversTheIconsOnScreenAndInTheVideoUntilTheRecordingEnds) {
  ASSERT_NO_FATAL_FAILURE(launchOverIcons({}));
  recordTheArea();
  ASSERT_TRUE(waitFor([] { return isTeal(screen().pixel(92, 92)); }, 10s)) << "the icons still show";
  EXPECT_TRUE(visibleWindowNamed("^Pictrove Desktop Cover$"));
  std::this_thread::sleep_for(1500ms);
  press("ctrl+shift+6");
  std::vector<HistoryEntry> entries;
  ASSERT_TRUE(waitFor([&] { return !(entries = history()).empty(); }, 60s)) << "the recording wasn't saved";
  EXPECT_TRUE(waitFor([] { return isMagenta(screen().pixel(92, 92)); }, 10s)) << "the cover stays after recording";
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Desktop Cover$"));

  std::optional<QRgb> inVideo = iconInVideo(entries.front().path);
  ASSERT_TRUE(inVideo) << "ffmpeg read no frame";
  EXPECT_TRUE(isTeal(*inVideo)) << std::hex << *inVideo;
}

// A desktop that publishes no root picture, and isn't GNOME: GNOME's
// settings still name a picture (its default), which this desktop never
// showed. A picture that can't be had is none: no cover, and the recording
// goes on, icons and all.
TEST_F(DesktopCoverOnX11, WithoutAPublishedPictureOutsideGnomeTheRecordingGoesOnWithoutACover) {
  extraEnvironment["XDG_CURRENT_DESKTOP"] = "Openbox";
  ASSERT_NO_FATAL_FAILURE(launchOverIcons({"--unpublished"}));
  recordTheArea();
  std::this_thread::sleep_for(2500ms);
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Desktop Cover$"));
  EXPECT_TRUE(isMagenta(screen().pixel(92, 92))) << "something covers the icons";
  press("ctrl+shift+6");
  std::vector<HistoryEntry> entries;
  ASSERT_TRUE(waitFor([&] { return !(entries = history()).empty(); }, 60s)) << "the recording wasn't saved";
  std::optional<QRgb> inVideo = iconInVideo(entries.front().path);
  ASSERT_TRUE(inVideo) << "ffmpeg read no frame";
  // Magenta, in the video's colours.
  EXPECT_TRUE(qRed(*inVideo) > 200 && qGreen(*inVideo) < 60 && qBlue(*inVideo) > 200) << std::hex << *inVideo;
}

// GNOME publishing no root picture: its settings name the picture, a file
// several megabytes large, which is read and decoded off the GUI thread. The
// cover shows it over the icons, and the GUI never stood still over 100 ms
// for it (it stood 300 ms and more while the picture was decoded).
TEST_F(DesktopCoverOnX11, GnomesPictureIsReadOffTheGuiThreadAndCoversTheIcons) {
  extraEnvironment["XDG_CURRENT_DESKTOP"] = "GNOME";
  ASSERT_NO_FATAL_FAILURE(launchOverIcons({"--unpublished"}));
  // The start's stand-stills, and the first picker's, are the session
  // tests' to count: from the picker's second showing on.
  std::this_thread::sleep_for(1s);
  press("ctrl+shift+4");
  pickerOpens();
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); })) << "the picker stayed";
  std::this_thread::sleep_for(500ms);
  reportStalls();
  stallsReported.clear();
  recordTheArea();
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Desktop Cover$"); }, 10s)) << "no cover";
  EXPECT_TRUE(waitFor([] { return !isMagenta(screen().pixel(92, 92)); }, 10s)) << "the icons still show";
  std::this_thread::sleep_for(1500ms);
  press("ctrl+shift+6");
  ASSERT_TRUE(waitFor([&] { return !history().empty(); }, 60s)) << "the recording wasn't saved";
  quit();
  for (const std::string& stall : stallsOver(apptest::scaled(100ms))) ADD_FAILURE() << stall;
}

}  // namespace
}  // namespace pictrove::x11test
