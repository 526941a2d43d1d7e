// Recording on a headless GNOME Shell as a person does it: the record
// shortcut's launcher action, the picker, the desktop's share question, the
// countdown, the window standing in for the tray, and the file; and the
// cards' banners GNOME Shell draws. Pixels are
// read back with gnome-screenshot and ImageMagick, videos with ffprobe and
// ffmpeg, GNOME Shell's banners as a screen reader reads them
// (tests/Wayland/desktop-session -d gnome -r). Labelled wayland.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "tests/Wayland/WaylandSession.h"

#include "Core/Base/Json.h"

namespace pictrove::waylandtest {
namespace {

// The window's colour, and what the picker's dimming of a still (alpha 89
// of 255) makes of it.
const QRgb blue = qRgb(42, 127, 212);
const QRgb dimmedBlue = qRgb(27, 83, 138);

bool near(QRgb seen, QRgb wanted, int tolerance) {
  return std::abs(qRed(seen) - qRed(wanted)) <= tolerance && std::abs(qGreen(seen) - qGreen(wanted)) <= tolerance &&
         std::abs(qBlue(seen) - qBlue(wanted)) <= tolerance;
}

std::string hex(QRgb colour) { return QColor(colour).name().toStdString(); }

// How many pixels of `image` are near `colour`.
int pixelsNear(const QImage& image, QRgb colour, int tolerance) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) count += near(line[x], colour, tolerance) ? 1 : 0;
  }
  return count;
}

// The picker over the blue window, away from its hint and loupe.
bool showsPicker(const QImage& screen) {
  return screen.valid(1180, 620) && near(screen.pixel(1180, 620), dimmedBlue, 8);
}
// The countdown's box, wherever the desktop put it: most of its 150 × 170
// is the dark canvas (which the picker's labels share). The desktop's
// chooser is light.
bool showsCountdown(const QImage& screen) {
  return !showsPicker(screen) && pixelsNear(screen, qRgb(0x17, 0x2D, 0x25), 12) > 5000;
}
bool showsChooser(const QImage& screen) { return pixelsNear(screen, qRgb(250, 250, 250), 8) > 20000; }

class GnomeRecording : public AppOnWayland {
 protected:
  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktop(), "GNOME");
  }

  void TearDown() override {
    AppOnWayland::TearDown();
    if (!bannersOn) return;
    // GNOME keeps a banner up while nobody touches the desktop, and the next
    // waits behind it: the next test starts with none of this one's.
    run("sh", {"-c", "for id in $(seq 1 200); do gdbus call --session -d org.freedesktop.Notifications -o "
                     "/org/freedesktop/Notifications -m org.freedesktop.Notifications.CloseNotification $id; done",
               "sh"},
        60000);
    run("gsettings", {"reset", "org.gnome.desktop.notifications", "show-banners"});
  }

  // With GNOME's banners on until the test ends (the session starts with
  // them off), a recording of the whole display over a blue window begun.
  std::unique_ptr<QProcess> recordWithBanners() {
    run("gsettings", {"set", "org.gnome.desktop.notifications", "show-banners", "true"});
    bannersOn = true;
    launchRecording(R"({"countdownSeconds": 0})");
    if (HasFatalFailure()) return nullptr;
    cover("#2a7fd4");
    if (HasFatalFailure()) return nullptr;
    return record();
  }
  bool bannersOn = false;

  // Two seconds of the display recorded that way and saved, and the cover
  // gone, as GNOME holds banners back over a full-screen window: its card's
  // banner can show.
  fs::path recordedWithBanners() {
    auto toggle = recordWithBanners();
    if (!toggle) return {};
    std::this_thread::sleep_for(2000ms);
    fs::path video = stoppedRecording();
    for (auto& helper : helpers) {
      helper->terminate();
      helper->waitForFinished(3000);
    }
    return video;
  }

  // Started with the settings' recording group and, unless `token` is
  // false, the restore token the desktop session seeded for the first
  // output, as the desktop would have handed it over: no chooser then.
  void launchRecording(const std::string& recording, bool token = true) {
    const std::string seeded = qEnvironmentVariable("DESKTOP_SCREENCAST_TOKEN").toStdString();
    ASSERT_FALSE(token && seeded.empty()) << "the desktop session seeds a ScreenCast token";
    Json settings = {{"preferences.v1",
                      {{"hasCompletedOnboarding", true},
                       {"saveFolderPath", saveFolder.string()},
                       {"recording", Json::parse(recording)}}}};
    if (token) settings["screenCastRestoreToken"] = {{outputs()[0].toStdString(), seeded}};
    launchWith(settings.dump());
  }

  // The screen as GNOME's own tool takes it.
  QImage screenshot() {
    const fs::path file = home / "screen.png";
    fs::remove(file);
    ToolRun r = run("gnome-screenshot", {"-f", QString::fromStdString(file.string())}, 20000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  }

  // The restore token kept for the first output now.
  std::string keptToken() {
    Json settings = Json::parse(std::ifstream(config / "defaults.json"), nullptr, false);
    if (!settings.is_object() || !settings.contains("screenCastRestoreToken")) return {};
    Json kept = settings["screenCastRestoreToken"];
    const std::string first = outputs()[0].toStdString();
    return kept.is_object() && kept.contains(first) && kept[first].is_string() ? kept[first].get<std::string>() : "";
  }

  // The screen once `shows` says so of it, or the last look after 15 s,
  // kept beside the test's files for a look afterwards.
  QImage screenOnce(const std::function<bool(const QImage&)>& shows) {
    QImage seen;
    if (!waitFor([&] { return shows(seen = screenshot()); }, 15000ms))
      seen.save(QString::fromStdString((home / ("unexpected-" + std::to_string(++looks) + ".png")).string()));
    return seen;
  }
  int looks = 0;

  // The record shortcut's launcher action, left the time its still takes:
  // gnome-screenshot flashes the screen white, and a still taken during a
  // look of ours would be that flash.
  std::unique_ptr<QProcess> startRecordingPicker() {
    auto toggle = startIntent("StartOrStopRecording");
    std::this_thread::sleep_for(2000ms);
    return toggle;
  }

  // The record shortcut's launcher action, then a drag over `area` of the
  // first output once the picker is up; without an area, a click there,
  // which takes the whole display.
  std::unique_ptr<QProcess> record(std::optional<QRect> area = std::nullopt) {
    auto toggle = startRecordingPicker();
    EXPECT_TRUE(showsPicker(screenOnce(showsPicker))) << "no picker: " << errors();
    // The hand comes onto the picker first, as a person's does: a pointer
    // that stands where the picker appears (the middle, where the last click
    // left it) may still be over the window below for Mutter, which took the
    // click then.
    input.move(outputs()[0], {600, 300});
    if (area) input.drag(outputs()[0], area->topLeft(), area->bottomRight() + QPoint(1, 1));
    else input.drag(outputs()[0], {640, 360}, {640, 360});
    return toggle;
  }

  // The desktop's chooser up, and no countdown for longer than one of 3 s
  // would take.
  void expectTheDesktopAsksWithoutACountdown() {
    EXPECT_TRUE(showsChooser(screenOnce(showsChooser))) << "the desktop's chooser never showed: " << errors();
    QElapsedTimer asking;
    asking.start();
    while (asking.elapsed() < 4000) {
      QImage seen = screenshot();
      EXPECT_FALSE(showsCountdown(seen)) << "counting down while the desktop asks";
      EXPECT_TRUE(showsChooser(seen)) << "the chooser went by itself";
    }
  }

  // Picks the one display in GNOME 43's chooser (centred on a 1280 × 720
  // output: the display's row, then Share).
  void shareInTheChooser() {
    input.click(outputs()[0], {460, 402});
    std::this_thread::sleep_for(500ms);
    input.click(outputs()[0], {852, 248});
  }

  // The record shortcut's launcher action again, and the recording saved.
  fs::path stoppedRecording() {
    auto stop = startIntent("StartOrStopRecording");
    EXPECT_TRUE(stop->waitForFinished(20000));
    fs::path video = savedRecording();
    EXPECT_FALSE(video.empty()) << errors();
    return video;
  }

  // The newest recording in the save folder, once one is there.
  fs::path savedRecording(std::chrono::milliseconds limit = 60000ms) {
    fs::path found;
    waitFor(
        [&] {
          std::error_code error;
          for (const auto& e : fs::directory_iterator(saveFolder, error))
            if (e.path().extension() == ".mp4") found = e.path();
          return !found.empty();
        },
        limit);
    return found;
  }

  // ffprobe's values of the video stream's `entries` (or the format's), "x" between them.
  static std::string probe(const fs::path& video, const QString& entries) {
    return run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", entries, "-of", "csv=p=0:s=x",
                           QString::fromStdString(video.string())})
        .output.trimmed()
        .toStdString();
  }
  static double duration(const fs::path& video) { return std::atof(probe(video, "format=duration").c_str()); }

  // GNOME Shell as a screen reader sees it (tests/Wayland/Peers/shell_banners.py).
  static ToolRun shellBanners(const QStringList& words) {
    return run("/usr/bin/python3", QStringList{PICTROVE_TESTS_SOURCE "/Wayland/Peers/shell_banners.py"} + words, 30000);
  }

  // The frame `seconds` into `video`.
  QImage frameAt(const fs::path& video, double seconds) {
    ToolRun r = run("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i",
                               QString::fromStdString(video.string()), "-frames:v", "1", "-f", "image2pipe", "-vcodec",
                               "png", "-"},
                    60000);
    return QImage::fromData(r.output, "PNG").convertToFormat(QImage::Format_RGB32);
  }
};

// The record picker shows the screen as it was, dimmed as the screenshot
// picker dims it, not a grey sheet over everything.
TEST_F(GnomeRecording, ThePickerDimsTheStillOfTheScreen) {
  ASSERT_NO_FATAL_FAILURE(launchRecording(R"({"countdownSeconds": 0})"));
  cover("#2a7fd4");
  auto toggle = startRecordingPicker();
  QImage seen = screenOnce(showsPicker);
  ASSERT_FALSE(seen.isNull());
  for (QPoint at : {QPoint(100, 600), QPoint(1180, 620), QPoint(1180, 100), QPoint(640, 500)})
    EXPECT_TRUE(near(seen.pixel(at), dimmedBlue, 8)) << at.x() << "," << at.y() << ": " << hex(seen.pixel(at));
  input.keys({"Escape"});
  EXPECT_TRUE(near(screenOnce([](const QImage& screen) { return near(screen.pixel(100, 600), blue, 4); }).pixel(100, 600),
                   blue, 4))
      << "the picker stayed";
  EXPECT_TRUE(toggle->waitForFinished(10000));
}

// The desktop's share question comes first: no countdown while its chooser
// is up, and the person's "no" there ends the start with no countdown at
// all and nothing recorded.
TEST_F(GnomeRecording, NoCountdownBeforeTheDesktopAnswersAndNoneAfterItsNo) {
  ASSERT_NO_FATAL_FAILURE(launchRecording(R"({"countdownSeconds": 3})", /*token=*/false));
  cover("#2a7fd4");
  auto toggle = record(QRect(40, 40, 400, 300));
  expectTheDesktopAsksWithoutACountdown();
  input.keys({"Escape"});
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 4000) EXPECT_FALSE(showsCountdown(screenshot())) << "a countdown after the desktop's no";
  EXPECT_FALSE(showsChooser(screenshot())) << "the chooser stayed";
  EXPECT_TRUE(toggle->waitForFinished(10000)) << "the start didn't end";
  EXPECT_TRUE(savedRecording(1000ms).empty());
}

// Allowed in the chooser: the countdown comes after the desktop's answer,
// and the recording holds the window, not the countdown.
TEST_F(GnomeRecording, TheCountdownComesOnceTheDesktopHasAnswered) {
  ASSERT_NO_FATAL_FAILURE(launchRecording(R"({"countdownSeconds": 3})", /*token=*/false));
  cover("#2a7fd4");
  auto toggle = record(QRect(40, 40, 400, 300));
  expectTheDesktopAsksWithoutACountdown();
  shareInTheChooser();
  ASSERT_TRUE(showsCountdown(screenOnce(showsCountdown))) << "no countdown after the desktop's yes: " << errors();
  std::this_thread::sleep_for(4500ms);
  fs::path video = stoppedRecording();
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(probe(video, "stream=width,height"), "400x300");
  QImage first = frameAt(video, 0);
  ASSERT_FALSE(first.isNull());
  EXPECT_FALSE(showsCountdown(first)) << "the countdown is in the video";
  EXPECT_TRUE(near(first.pixel(20, 20), blue, 8)) << hex(first.pixel(20, 20));
  // The desktop's token for the next share is kept.
  EXPECT_EQ(keptToken().size(), 36u) << keptToken();
}

// The record shortcut's action during the countdown cancels it: its call is
// answered while the countdown would still run, the countdown goes, no
// second picker comes, and no recording is made.
TEST_F(GnomeRecording, TheRecordKeyDuringTheCountdownCancelsIt) {
  ASSERT_NO_FATAL_FAILURE(launchRecording(R"({"countdownSeconds": 10})"));
  cover("#2a7fd4");
  auto toggle = record(QRect(40, 40, 400, 300));
  ASSERT_TRUE(showsCountdown(screenOnce(showsCountdown))) << "no countdown: " << errors();
  auto again = startIntent("StartOrStopRecording");
  // Well before the ten seconds are up.
  EXPECT_TRUE(again->waitForFinished(5000)) << "the call waited for the countdown";
  EXPECT_EQ(again->exitCode(), 0);
  QImage after = screenOnce([](const QImage& screen) { return !showsCountdown(screen); });
  EXPECT_FALSE(showsCountdown(after)) << "the countdown went on";
  EXPECT_FALSE(showsPicker(after)) << "a second picker";
  EXPECT_TRUE(toggle->waitForFinished(10000));
  // Past the end the countdown had.
  std::this_thread::sleep_for(8s);
  EXPECT_FALSE(showsPicker(screenshot())) << "a picker after the countdown's end";
  EXPECT_TRUE(savedRecording(1000ms).empty()) << "a recording was made";
}

// A kept token the portal would refuse (it takes only UUIDs) is dropped:
// the desktop asks again, and the recording is made, where the token once
// failed the first recording.
TEST_F(GnomeRecording, AKeptTokenThePortalWouldRefuseIsDroppedAndTheDesktopAsksAgain) {
  Json settings = {{"preferences.v1",
                    {{"hasCompletedOnboarding", true},
                     {"saveFolderPath", saveFolder.string()},
                     {"recording", {{"countdownSeconds", 0}}}}},
                   {"screenCastRestoreToken", {{outputs()[0].toStdString(), std::string("4f0c3e2a\0b9d1", 13)}}}};
  launchWith(settings.dump());
  cover("#2a7fd4");
  auto toggle = record(QRect(40, 40, 400, 300));
  ASSERT_TRUE(showsChooser(screenOnce(showsChooser))) << "the desktop didn't ask: " << errors();
  shareInTheChooser();
  std::this_thread::sleep_for(2500ms);
  fs::path video = stoppedRecording();
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(probe(video, "stream=width,height"), "400x300");
  // The desktop's new token is kept in its place.
  EXPECT_EQ(keptToken().size(), 36u) << keptToken();
}

// Without a tray, launching Pictrove again while recording opens the window
// with the tray menu's items and the recording's controls: Pause there
// (Space, its default) pauses, Resume resumes, and the video leaves the
// pause out.
TEST_F(GnomeRecording, PauseAndResumeFromTheWindowThatStandsInForTheTray) {
  ASSERT_NO_FATAL_FAILURE(launchRecording(R"({"countdownSeconds": 0})"));
  cover("#2a7fd4");
  auto toggle = record();
  QElapsedTimer wall;
  wall.start();
  std::this_thread::sleep_for(1500ms);
  QProcess reopen;
  reopen.setProcessEnvironment(environment());
  reopen.start(QString::fromStdString(PICTROVE_APP), {});
  ASSERT_TRUE(reopen.waitForFinished(15000));
  std::this_thread::sleep_for(1000ms);
  input.keys({"space"});
  std::this_thread::sleep_for(4000ms);
  input.keys({"space"});
  std::this_thread::sleep_for(1500ms);
  auto stop = startIntent("StartOrStopRecording");
  EXPECT_TRUE(stop->waitForFinished(20000));
  const double ran = wall.elapsed() / 1000.0;
  fs::path video = savedRecording();
  ASSERT_FALSE(video.empty()) << errors();
  // What ran, less the pause of 4 s, give or take the starting and stopping.
  const double seconds = duration(video);
  EXPECT_GT(seconds, 2.0);
  EXPECT_LT(seconds, ran - 2.5) << "the pause was recorded: " << ran << " s in all";
}

// GNOME keeps clicks and keys from other programs to itself, and Settings
// withholds repro steps here: a recording with the setting on writes no
// steps file beside the video, which could hold none.
TEST_F(GnomeRecording, ARecordingWritesNoReproStepsFileHere) {
  ASSERT_NO_FATAL_FAILURE(launchRecording(R"({"countdownSeconds": 0, "writeReproSteps": true})"));
  cover("#2a7fd4");
  auto toggle = record();
  ASSERT_TRUE(toggle);
  std::this_thread::sleep_for(2000ms);
  auto stop = startIntent("StartOrStopRecording");
  EXPECT_TRUE(stop->waitForFinished(20000));
  fs::path video = savedRecording();
  ASSERT_FALSE(video.empty()) << errors();
  // Time for a file beside it to be written.
  std::this_thread::sleep_for(1500ms);
  fs::path sidecar = video;
  sidecar.replace_extension();
  sidecar += ".repro.json";
  EXPECT_FALSE(fs::exists(sidecar)) << sidecar;
}

// "Hide desktop icons" can't keep a copy of the wallpaper under the windows
// here, so it is off for recordings whatever the settings say: the video
// shows the window, not the wallpaper; and no empty camera bubble either.
TEST_F(GnomeRecording, HideDesktopIconsNeverRecordsTheWallpaper) {
  ASSERT_NO_FATAL_FAILURE(
      launchRecording(R"({"countdownSeconds": 0, "hideDesktopIcons": true, "camera": {"enabled": true}})"));
  cover("#2a7fd4");
  auto toggle = record();
  std::this_thread::sleep_for(3000ms);
  fs::path video = stoppedRecording();
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(probe(video, "stream=width,height"), "1280x720");
  QImage frame = frameAt(video, 1.0);
  ASSERT_FALSE(frame.isNull());
  // The middle of the display, and each corner where a bubble would sit.
  for (QPoint at : {QPoint(320, 180), QPoint(960, 540), QPoint(150, 150), QPoint(1130, 570), QPoint(150, 570),
                    QPoint(1130, 150)})
    EXPECT_TRUE(near(frame.pixel(at), blue, 8)) << at.x() << "," << at.y() << ": " << hex(frame.pixel(at));
}

// Without a tray, a recording's Pause and Stop are the desktop's
// notification, kept in its list without a banner: with banners on, the
// video of the whole display holds the window recorded and nothing of ours.
TEST_F(GnomeRecording, TheControlsOfARecordingWithoutATrayStayOutOfTheVideo) {
  Notifications notices;
  auto toggle = recordWithBanners();
  ASSERT_TRUE(toggle);
  ASSERT_TRUE(waitFor([&] { return notices.seen().contains("\"Recording\"") && notices.seen().contains("\"Stop\""); },
                      15000ms))
      << "no control for the recording: " << notices.seen().toStdString() << errors();
  // Kept in the list: low urgency.
  EXPECT_TRUE(notices.seen().contains(QRegularExpression(R"("urgency"\s*variant\s*byte 0)")))
      << notices.seen().toStdString();
  std::this_thread::sleep_for(3000ms);
  fs::path video = stoppedRecording();
  ASSERT_FALSE(video.empty());
  for (double at : {0.5, 1.5, 2.5}) {
    QImage frame = frameAt(video, at);
    ASSERT_FALSE(frame.isNull()) << at;
    // All but GNOME's top bar is the window recorded.
    EXPECT_GT(pixelsNear(frame, blue, 8), frame.width() * (frame.height() - 40)) << at << " s in";
  }
}

// A recording's card is GNOME's banner here; its Save GIF, clicked as a
// person clicks it, ends with GNOME's banner naming the GIF and its folder,
// with Show in Folder beside it.
TEST_F(GnomeRecording, SaveGIFFromTheCardSaysWhereTheGIFWent) {
  Notifications notices;
  const fs::path video = recordedWithBanners();
  ASSERT_FALSE(video.empty());
  ASSERT_TRUE(waitFor([&] { return notices.seen().contains("\"Save GIF\""); }, 15000ms))
      << "no card for the recording: " << notices.seen().toStdString() << errors();

  // Hovered, the card's banner shows its buttons (its text says what else its card has).
  ToolRun card = shellBanners({"banner", "^" + QRegularExpression::escape(QString::fromStdString(video.filename().string()))});
  ASSERT_EQ(card.exitCode, 0) << "GNOME Shell showed no banner for the recording: " << card.errors.toStdString();
  QJsonObject body = QJsonDocument::fromJson(card.output).object();
  EXPECT_TRUE(body["buttons"].toArray().contains(QStringLiteral("Save GIF"))) << card.output.toStdString();
  input.move(outputs()[0], {body["x"].toInt(), body["y"].toInt()});
  ToolRun found = shellBanners({"button", "Save GIF"});
  ASSERT_EQ(found.exitCode, 0) << "GNOME Shell showed no Save GIF button: " << found.errors.toStdString();
  QJsonObject at = QJsonDocument::fromJson(found.output).object();
  input.click(outputs()[0], {at["x"].toInt(), at["y"].toInt()});
  // Named after the recording and the GIF size, beside it.
  fs::path gif;
  ASSERT_TRUE(waitFor([&] {
    std::error_code error;
    for (const auto& e : fs::directory_iterator(saveFolder, error))
      if (e.path().extension() == ".gif") gif = e.path();
    return !gif.empty();
  }, 60000ms)) << "no GIF beside " << video << ": " << errors();
  EXPECT_TRUE(gif.filename().string().starts_with(video.stem().string())) << gif;

  const QString name = QRegularExpression::escape(QString::fromStdString(gif.filename().string()));
  ToolRun read = shellBanners({"banner", "^Saved " + name + " in ~/Shots$"});
  ASSERT_EQ(read.exitCode, 0) << "GNOME Shell showed no banner for the GIF: " << read.errors.toStdString()
                              << notices.seen().toStdString();
  QJsonObject shown = QJsonDocument::fromJson(read.output).object();
  EXPECT_TRUE(shown["buttons"].toArray().contains(QStringLiteral("Show in Folder")))
      << read.output.toStdString();
  EXPECT_EQ(probe(gif, "stream=codec_name"), "gif");
}

// A recording's card is GNOME's banner here, which draws three of its
// buttons: the banner says where the rest of its actions are, and a click
// on it opens the card as a window of its own, read as a screen reader reads
// it, with Save GIF (the GIF sizes and Export Recording behind its arrow)
// and History among its buttons.
TEST_F(GnomeRecording, ARecordingsBannerSaysWhereTheRestIsAndItsClickOpensTheCard) {
  Notifications notices;
  const fs::path video = recordedWithBanners();
  ASSERT_FALSE(video.empty());
  const QString name = QRegularExpression::escape(QString::fromStdString(video.filename().string()));
  ToolRun card = shellBanners({"banner", "^" + name});
  ASSERT_EQ(card.exitCode, 0) << "GNOME Shell showed no banner for the recording: " << card.errors.toStdString()
                              << notices.seen().toStdString();
  const QJsonObject banner = QJsonDocument::fromJson(card.output).object();
  for (const char* label : {"Copy", "Show in Folder", "Save GIF"})
    EXPECT_TRUE(banner["buttons"].toArray().contains(QString::fromLatin1(label))) << label << ": " << card.output.toStdString();
  EXPECT_TRUE(banner["text"].toString().contains("Click it for GIF sizes, Export Recording and History in its card."))
      << card.output.toStdString();

  input.move(outputs()[0], {banner["x"].toInt(), banner["y"].toInt()});
  std::this_thread::sleep_for(300ms);
  input.click(outputs()[0], {banner["x"].toInt(), banner["y"].toInt()});
  ToolRun opened = shellBanners({"window", "Pictrove Quick Access"});
  ASSERT_EQ(opened.exitCode, 0) << "the click opened no card: " << opened.errors.toStdString() << errors();
  // GNOME puts new windows in the middle of the first output; the pointer
  // resting there shows the card's buttons.
  input.move(outputs()[0], {640, 360});
  ToolRun hovered = shellBanners({"window", "Pictrove Quick Access", "History"});
  ASSERT_EQ(hovered.exitCode, 0) << "the card shows no History: " << hovered.errors.toStdString();
  const QJsonArray buttons = QJsonDocument::fromJson(hovered.output).object()["buttons"].toArray();
  for (const char* label : {"Copy", "Show in Folder", "Save GIF", "History"})
    EXPECT_TRUE(buttons.contains(QString::fromLatin1(label))) << label << ": " << hovered.output.toStdString();
}

// A video shrunk to the size limit, as Compress to Size and the Compress
// service do it, ends with GNOME's banner naming the copy and its folder,
// with Show in Folder beside it, as Save GIF's does.
TEST_F(GnomeRecording, CompressToSizeSaysWhereTheCopyWent) {
  run("gsettings", {"set", "org.gnome.desktop.notifications", "show-banners", "true"});
  bannersOn = true;
  ASSERT_NO_FATAL_FAILURE(launchRecording(R"({"compressTargetMB": 8})", false));
  // Noise at a high rate: well over the limit, so the copy is smaller.
  const fs::path video = home / "Clip.mp4";
  ToolRun made = run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "nullsrc=s=1280x720:r=30:d=8,geq=random(1)*255:128:128",
                                "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "20M", "-pix_fmt", "yuv420p",
                                QString::fromStdString(video.string())}, 120000);
  ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
  ASSERT_GT(fs::file_size(video), 8'000'000u);
  QProcess service;
  service.setProcessEnvironment(environment());
  service.start(QString::fromStdString(PICTROVE_APP), {"--service=compress", QString::fromStdString(video.string())});
  ASSERT_TRUE(service.waitForFinished(15000));
  EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().toStdString();

  const fs::path copy = saveFolder / "Clip compressed.mp4";
  ASSERT_TRUE(waitFor([&] { return fs::exists(copy); }, 120000ms)) << "no compressed copy: " << errors();
  EXPECT_LT(fs::file_size(copy), 8'000'000u);
  ToolRun read = shellBanners({"banner", "^Saved Clip compressed\\.mp4 in ~/Shots$"});
  ASSERT_EQ(read.exitCode, 0) << "GNOME Shell showed no banner for the copy: " << read.errors.toStdString() << errors();
  QJsonObject shown = QJsonDocument::fromJson(read.output).object();
  EXPECT_TRUE(shown["buttons"].toArray().contains(QStringLiteral("Show in Folder"))) << read.output.toStdString();
}

// A screenshot's card is GNOME's banner here, which draws three buttons:
// the card's first three come, and the banner says where Send to Agent is,
// rather than sending it as a fourth button GNOME drops.
TEST_F(GnomeRecording, ACardsBannerHoldsGnomesThreeButtonsAndSaysWhereTheRestIs) {
  run("gsettings", {"set", "org.gnome.desktop.notifications", "show-banners", "true"});
  bannersOn = true;
  ASSERT_NO_FATAL_FAILURE(launchRecording("{}", false));
  Notifications notices;
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  const fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  const QString name = QRegularExpression::escape(QString::fromStdString(shot.filename().string()));
  ToolRun card = shellBanners({"banner", "^" + name});
  ASSERT_EQ(card.exitCode, 0) << "GNOME Shell showed no banner for the screenshot: " << card.errors.toStdString();
  QJsonObject banner = QJsonDocument::fromJson(card.output).object();
  const QJsonArray buttons = banner["buttons"].toArray();
  for (const char* label : {"Copy", "Show in Folder", "Edit"})
    EXPECT_TRUE(buttons.contains(QString::fromLatin1(label))) << label << ": " << card.output.toStdString();
  EXPECT_TRUE(banner["text"].toString().contains("Click it for Send to Agent in the editor."))
      << card.output.toStdString();
  EXPECT_FALSE(notices.seen().contains(R"(string "Send to Agent")")) << "a button GNOME doesn't draw was sent";
}

// Our banner that is up when the next screenshot is taken is not in it: it
// goes first (kept in GNOME's list), and the picture there is the desktop's
// plain background.
TEST_F(GnomeRecording, OurBannerLeavesTheScreenBeforeTheNextScreenshot) {
  run("gsettings", {"set", "org.gnome.desktop.notifications", "show-banners", "true"});
  bannersOn = true;
  // No cover: GNOME holds banners back over a full-screen window.
  ASSERT_NO_FATAL_FAILURE(launchRecording("{}", false));
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  const fs::path before = newCapture(saveFolder, 0);
  ASSERT_FALSE(before.empty());
  const QString name = QRegularExpression::escape(QString::fromStdString(before.filename().string()));
  ToolRun card = shellBanners({"banner", "^" + name});
  ASSERT_EQ(card.exitCode, 0) << "GNOME Shell showed no banner for the screenshot: " << card.errors.toStdString();
  const QJsonObject at = QJsonDocument::fromJson(card.output).object();
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  const fs::path after = newCapture(saveFolder, 1);
  ASSERT_FALSE(after.empty());
  // Where the banner's text was, the second shows the desktop's plain
  // background, as far below.
  const QImage second(QString::fromStdString(after.string()));
  ASSERT_FALSE(second.isNull());
  const QRgb background = second.pixel(640, 500);
  int differing = 0;
  const QRect text = QRect(at["x"].toInt() - 120, at["y"].toInt() - 10, 240, 20).intersected(second.rect());
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x) differing += near(second.pixel(x, y), background, 8) ? 0 : 1;
  EXPECT_LT(differing, text.width() * text.height() / 50) << "the banner is in the screenshot: " << after;
}

// A screenshot taken while the whole display is recorded (an agent's, a
// bound key's) gets its card, kept quiet in GNOME's list: its banner would
// be in the video.
TEST_F(GnomeRecording, ACardDuringARecordingOfTheDisplayStaysOutOfTheVideo) {
  Notifications notices;
  auto toggle = recordWithBanners();
  ASSERT_TRUE(toggle);
  std::this_thread::sleep_for(1000ms);
  // GNOME holds banners back over a full-screen window: the cover goes.
  for (auto& helper : helpers) {
    helper->terminate();
    helper->waitForFinished(3000);
  }
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  const fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  const QString name = QString::fromStdString(shot.filename().string());
  ASSERT_TRUE(waitFor([&] { return notices.seen().contains(name); }, 15000ms)) << "no card: " << errors();
  std::this_thread::sleep_for(2500ms);
  fs::path video = stoppedRecording();
  ASSERT_FALSE(video.empty());
  // The card's notice went out quiet (its picture, a long dump, comes first).
  QString urgency;
  EXPECT_TRUE(waitFor(
      [&] {
        const QString seen = notices.seen();
        const qsizetype at = seen.indexOf("\"urgency\"", seen.indexOf(name));
        urgency = at < 0 ? QString() : seen.mid(at, 60);
        return !urgency.isEmpty();
      },
      10000ms));
  EXPECT_TRUE(urgency.contains(QRegularExpression(R"(^"urgency"\s*variant\s*byte 0)"))) << urgency.toStdString();
  // Where GNOME's banners come, below the top bar in the middle, the video's
  // last seconds show the desktop's plain background.
  const double length = duration(video);
  ASSERT_GT(length, 3.0);
  for (double at : {length - 2.0, length - 0.8}) {
    QImage frame = frameAt(video, at);
    ASSERT_FALSE(frame.isNull()) << at;
    const QRgb background = frame.pixel(640, 500);
    int differing = 0;
    for (int y = 45; y < 110; ++y)
      for (int x = 420; x < 860; ++x) differing += near(frame.pixel(x, y), background, 12) ? 0 : 1;
    EXPECT_LT(differing, 300) << "a banner of ours is in the video " << at << " s in";
  }
}

}  // namespace
}  // namespace pictrove::waylandtest
