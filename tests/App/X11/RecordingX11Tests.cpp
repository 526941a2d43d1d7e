// Recordings started from the record shortcut of the built application.
// Labelled x11.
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
