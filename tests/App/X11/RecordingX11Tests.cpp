// Recordings started from the record shortcut of the built application:
// read against a clock recorded with them, and with a file-size limit.
// Labelled x11.
#include <cmath>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (const auto& e : fs::recursive_directory_iterator(folder, error))
    if (e.is_regular_file()) out.push_back(e.path());
  return out;
}

// The monotonic clock's milliseconds as the clock strip spells them.
std::uint32_t stripNow() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) &
         0xFFFFFF;
}

// Seconds from strip time `from` to `to`, which wrap at 2^24 ms.
double secondsBetween(std::uint32_t from, std::uint32_t to) {
  std::int32_t ms = static_cast<std::int32_t>((to - from) & 0xFFFFFF);
  if (ms >= (1 << 23)) ms -= 1 << 24;
  return ms / 1000.0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A picture of a recording: its time in the video and the clock strip's
// time in it.
struct Reading {
  double time = 0;
  std::uint32_t clock = 0;
};

// Every picture of `movie`, by ffprobe's times and ffmpeg's pixels, with the
// strip's top left at (x, y) of the video.
std::vector<Reading> readClock(const fs::path& movie, int x, int y) {
  const QString file = QString::fromStdString(movie.string());
  ToolRun times = run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of",
                                  "csv=p=0", file}, 60000);
  std::vector<double> at;
  for (const QByteArray& line : times.output.split('\n'))
    if (!line.trimmed().isEmpty()) at.push_back(line.trimmed().toDouble());
  std::sort(at.begin(), at.end());
  // Each of the 24 blocks averaged to one grey pixel.
  ToolRun pixels = run("ffmpeg", {"-v", "error", "-i", file, "-vf",
                                  QString("crop=384:32:%1:%2,scale=24:1:flags=area").arg(x).arg(y), "-fps_mode",
                                  "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"}, 60000);
  std::vector<Reading> out;
  for (std::size_t i = 0; i < at.size() && (i + 1) * 24 <= std::size_t(pixels.output.size()); ++i) {
    std::uint32_t clock = 0;
    for (int bit = 0; bit < 24; ++bit)
      clock = clock << 1 | (static_cast<unsigned char>(pixels.output[qsizetype(i * 24 + bit)]) >= 128 ? 1 : 0);
    out.push_back({at[i], clock});
  }
  return out;
}

// Tests that run a program of their own beside the application.
class RecordingOnX11 : public AppOnX11 {
 protected:
  void TearDown() override {
    quit();
    if (peer) {
      peer->terminate();
      if (!peer->waitForFinished(3000)) peer->kill();
    }
  }

  void startPeer(const QString& program, const QStringList& arguments) {
    peer = std::make_unique<QProcess>();
    peer->setProcessEnvironment(environment());
    peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer->start(program, arguments);
    ASSERT_TRUE(peer->waitForStarted()) << program.toStdString();
  }

  // The one recording the save folder gets.
  fs::path savedMovie() {
    fs::path movie;
    EXPECT_TRUE(waitFor([&] {
      for (const fs::path& file : filesIn(saveFolder))
        if (file.extension() == ".mp4") movie = file;
      return !movie.empty();
    }, 30000ms)) << "no recording saved";
    return movie;
  }

  std::unique_ptr<QProcess> peer;
};

// Read against the clock strip it recorded: the video keeps the clock's pace
// from start to end, has no hole over 100 ms, and ends where the record
// shortcut stopped it, within one frame per second recorded.
TEST_F(RecordingOnX11, ARecordingKeepsEverySecondUpToTheStop) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "recording": {"countdownSeconds": 0}}})");
  // Inside the area picked, 8 pixels right and 10 down from its corner.
  startPeer(PICTROVE_CLOCK_STRIP, {"208", "160"});
  ASSERT_TRUE(peer->waitForReadyRead(10000));
  ASSERT_EQ(peer->readLine().trimmed(), "shown");
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  std::this_thread::sleep_for(6s);
  const std::uint32_t beforeStop = stripNow();
  press("ctrl+shift+6");
  const std::uint32_t afterStop = stripNow();
  const fs::path movie = savedMovie();
  ASSERT_FALSE(movie.empty());

  const std::vector<Reading> pictures = readClock(movie, 8, 10);
  ASSERT_GT(pictures.size(), 60u);
  double longest = 0, at = 0;
  for (std::size_t i = 1; i < pictures.size(); ++i)
    if (pictures[i].time - pictures[i - 1].time > longest) {
      longest = pictures[i].time - pictures[i - 1].time;
      at = pictures[i - 1].time;
    }
  EXPECT_LE(longest, 0.1 + 1e-6) << "a hole in the video after " << at << " s of " << pictures.back().time;
  // How far the clock in each picture is from the picture's time: the same
  // all along while the video keeps the clock's pace. Medians, since the
  // strip may be drawn late now and then on a busy computer.
  std::vector<double> ahead;
  for (const Reading& p : pictures) ahead.push_back(secondsBetween(pictures.front().clock, p.clock) - p.time);
  const std::size_t third = pictures.size() / 3;
  const double atStart = median(std::vector<double>(ahead.begin(), ahead.begin() + third));
  const double atEnd = median(std::vector<double>(ahead.end() - third, ahead.end()));
  // The clock at the video's time 0.
  const std::uint32_t begun = (pictures.front().clock + static_cast<std::uint32_t>(std::lround(median(ahead) * 1000))) &
                              0xFFFFFF;
  const double recorded = secondsBetween(begun, beforeStop);
  const double allowed = recorded / 30;  // a frame a second
  EXPECT_NEAR(atEnd, atStart, allowed) << "the video runs at another pace than the clock";
  const double duration = std::atof(run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                                    QString::fromStdString(movie.string())}).output.constData());
  EXPECT_GE(duration, recorded - allowed) << "the video ends before the stop";
  EXPECT_LE(duration, secondsBetween(begun, afterStop) + allowed) << "the video runs on past the stop";
}

// A file-size limit stops a recording as a full disk does: the application
// stays up, says why, and saves what fit, whole.
TEST_F(RecordingOnX11, AFileSizeLimitEndsTheRecordingAndKeepsWhatFit) {
  launcher = {"/bin/sh", "-c", "ulimit -f 4096 && exec \"$0\""};
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "recording": {"countdownSeconds": 0}}})");
  std::ifstream limits("/proc/" + std::to_string(app->processId()) + "/limits");
  std::string line;
  std::uint64_t limit = 0;
  while (std::getline(limits, line))
    if (line.rfind("Max file size", 0) == 0) limit = std::strtoull(line.c_str() + 26, nullptr, 10);
  ASSERT_GT(limit, 0u) << "no file-size limit";
  // Noise over the area, which no encoder can make small.
  startPeer("ffplay", {"-v", "error", "-an", "-noborder", "-left", "200", "-top", "150", "-f", "lavfi", "-i",
                       "color=c=gray:s=400x300:r=30,noise=alls=100:allf=t"});
  std::this_thread::sleep_for(1500ms);
  const int alerts = visibleWindowsNamed("^Pictrove$");
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  EXPECT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Recording Border$"); }, 60s))
      << "the recording ran on past the limit";
  const fs::path movie = savedMovie();
  ASSERT_FALSE(movie.empty());
  EXPECT_EQ(app->state(), QProcess::Running) << "the limit ended the application";
  EXPECT_LE(fs::file_size(movie), limit);
  EXPECT_TRUE(waitFor([&] { return visibleWindowsNamed("^Pictrove$") > alerts; })) << "nothing said why it stopped";
  ToolRun decoded = run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(movie.string()), "-f", "null", "-"}, 60000);
  EXPECT_EQ(decoded.exitCode, 0);
  EXPECT_TRUE(decoded.errors.isEmpty()) << decoded.errors.toStdString();
  EXPECT_GT(std::atof(run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                      QString::fromStdString(movie.string())}).output.constData()),
            0.3);
  EXPECT_FALSE(history().empty());
}

TEST_F(AppOnX11, EscapeInTheCountdownRecordsNothingAndLeavesNothing) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "recording": {"countdownSeconds": 5}}})");
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Recording starts in$"); })) << "no countdown";
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Recording starts in$"); })) << "Escape left the countdown";
  // Past the moment the recording would have started.
  std::this_thread::sleep_for(5500ms);
  for (const char* name : {"^Pictrove Picker$", "^Pictrove Desktop Cover$", "^Pictrove Recording Border$"})
    EXPECT_FALSE(visibleWindowNamed(name)) << name;
  EXPECT_TRUE(filesIn(saveFolder).empty());
  EXPECT_TRUE(filesIn(home / "cache" / "pictrove" / "Pictrove Recordings").empty());
  EXPECT_TRUE(filesIn(home / "data" / "Pictrove" / "Unsaved Recordings").empty());
  EXPECT_TRUE(history().empty());

  // The shortcut works again: the picker comes back, and goes on Escape.
  press("ctrl+shift+6");
  pickerOpens();
  press("Escape");
  EXPECT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  EXPECT_TRUE(filesIn(saveFolder).empty());
}

// How many pixels of the icon are the recording red, and how many the amber
// of the pause bars.
struct IconColours {
  int red = 0, amber = 0;
};
IconColours coloursOf(const QImage& icon) {
  IconColours out;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) {
      QRgb p = icon.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 110 && qBlue(p) < 110) ++out.red;
      if (qRed(p) > 180 && qGreen(p) > 150 && qBlue(p) < 170 && qRed(p) - qBlue(p) > 50) ++out.amber;
    }
  return out;
}

// A tray icon has no title beside it: the clock is drawn into the icon, which
// changes as it runs, and holds still and turns to pause bars while paused.
TEST_F(AppOnX11, TheTrayIconCarriesTheClockAndLooksPausedWhilePaused) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "recording": {"countdownSeconds": 0},
               "actions": {"hotkeys": {"pauseRecording": "ctrl+option+p"}}}})");
  // The tray icon: the small window of ours the tray holds.
  std::optional<QRect> tray;
  for (const QByteArray& id : run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"}).output.split('\n'))
    if (auto frame = geometryOf(QString::fromUtf8(id.trimmed())); frame && frame->width() >= 8 && frame->width() <= 64 &&
                                                                   frame->height() <= 64)
      tray = frame;
  ASSERT_TRUE(tray) << "no tray icon";
  auto icon = [&] { return screen().copy(*tray); };
  const QImage idle = icon();
  EXPECT_EQ(coloursOf(idle).red, 0);

  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+6");
  pickerOpens();
  xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "400", "300", "mousemove", "601", "451",
           "mouseup", "1"});
  QImage recording;
  ASSERT_TRUE(waitFor([&] { return coloursOf(recording = icon()).red > 4; }, 10s)) << "no red dot in the tray";
  // The clock moves on: the icon's pixels change.
  QImage later;
  EXPECT_TRUE(waitFor([&] { return !samePixels(later = icon(), recording) && coloursOf(later).red > 4; }, 4s))
      << "the clock stands still";

  press("ctrl+alt+p");
  QImage paused;
  ASSERT_TRUE(waitFor([&] {
    IconColours c = coloursOf(paused = icon());
    return c.red == 0 && c.amber > 4;
  }, 5s)) << "a paused recording doesn't look paused";
  std::this_thread::sleep_for(1600ms);
  EXPECT_TRUE(samePixels(icon(), paused)) << "the clock moves while paused";

  // A click on the icon stops the recording; the icon goes back to the plain one.
  QPoint centre = tray->center();
  xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
  EXPECT_TRUE(waitFor([&] { return samePixels(icon(), idle); }, 30s)) << "the tray icon stays changed";
  EXPECT_TRUE(waitFor([&] { return !history().empty(); }, 30s)) << "the recording wasn't saved";
}

// While a recording waits to be saved (here on the trim window) the record
// shortcut says so, in one alert however often it is pressed.
TEST_F(AppOnX11, TheRecordShortcutPressedWhileARecordingIsSavedShowsOneAlert) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "recording": {"countdownSeconds": 0, "trimBeforeSaving": true}}})");
  const int before = visibleWindowsNamed("^Pictrove$");
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  std::this_thread::sleep_for(1000ms);
  press("ctrl+shift+6");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Trim Recording$"); }, 15000ms)) << "no trim window";

  for (int i = 0; i < 8; ++i) {
    press("ctrl+shift+6");
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(waitFor([&] { return visibleWindowsNamed("^Pictrove$") > before; })) << "no alert";
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(visibleWindowsNamed("^Pictrove$"), before + 1);

  // Once it is answered, the recording is saved whole.
  for (int i = 0; i < 5 && visibleWindowsNamed("^Pictrove$") > before; ++i) {
    QList<QByteArray> ids = run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove$"}).output.trimmed().split('\n');
    run("xdotool", {"windowactivate", "--sync", QString::fromLatin1(ids.back())});
    press("Return");
    std::this_thread::sleep_for(300ms);
  }
  ASSERT_EQ(visibleWindowsNamed("^Pictrove$"), before) << "the alert stays";
  QByteArray trim = run("xdotool", {"search", "--onlyvisible", "--name", "^Trim Recording$"}).output.trimmed();
  run("xdotool", {"windowactivate", "--sync", QString::fromLatin1(trim.split('\n').front())});
  press("Escape");
  EXPECT_TRUE(waitFor([&] {
    for (const fs::path& file : filesIn(saveFolder))
      if (file.extension() == ".mp4") return true;
    return false;
  }, 20000ms)) << "the recording was never saved";
}

}  // namespace
}  // namespace pictrove::x11test
