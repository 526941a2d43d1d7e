// An ordinary first session of the built application on a headless GNOME
// Shell, on a home with nothing in it yet: the first start, then captures,
// History and its search, Search Captures, a recording, Settings and a
// quit, as a person spends half an hour on them, pressed closer together
// (tests/Wayland/desktop-session -d gnome -a). Each window of ours is seen
// as GNOME's own screenshot tool sees the middle of the screen over a
// window of one colour. Labelled wayland.
#include "tests/Wayland/WaylandSession.h"

#include "Core/Base/Json.h"

namespace pictrove::waylandtest {
namespace {

const std::string coverColour = "srgb(42,127,212)";

class GnomeSession : public AppOnWayland {
 protected:
  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_EQ(desktop(), "GNOME");
    // Nothing of ours yet: only the temporary folder.
    fs::remove_all(home);
    for (const fs::path& folder : {home, home / "tmp"}) {
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms::owner_all);
    }
    saveFolder = home / "Pictures" / "Screenshots";
  }

  std::string settings() const {
    Json settings = {{"preferences.v1",
                      {{"hasCompletedOnboarding", true},
                       {"saveFolderPath", saveFolder.string()},
                       {"afterScreenshot", "quickAccess"},
                       {"quickAccessAutoDismiss", 3},
                       {"saveAutomatically", true},
                       {"recording", {{"countdownSeconds", 0}}},
                       {"ai", {{"search", true}}}}}};
    // The share question answered once already, as the desktop hands it over.
    const std::string seeded = qEnvironmentVariable("DESKTOP_SCREENCAST_TOKEN").toStdString();
    if (!seeded.empty()) settings["screenCastRestoreToken"] = {{outputs()[0].toStdString(), seeded}};
    return settings.dump();
  }

  // What the middle of the screen shows, as ImageMagick reads it.
  std::string middle() {
    const fs::path seen = home / "seen.png";
    fs::remove(seen);
    ToolRun shot = run("gnome-screenshot", {"-f", QString::fromStdString(seen.string())}, 20000);
    if (shot.exitCode != 0 || !fs::exists(seen)) return {};
    std::string colour = pixel(seen, 640, 360);
    // The last look stays beside the test's files.
    fs::rename(seen, home / "last-seen.png");
    return colour;
  }
  bool oursInTheMiddle(bool shown) {
    return waitFor([&] {
      const std::string seen = middle();
      return !seen.empty() && (seen != coverColour) == shown;
    }, 20000ms);
  }

  // Letters, digits and spaces typed as keys.
  void type(const std::string& text) {
    QStringList keys;
    for (char c : text) keys << (c == ' ' ? QString("space") : QString(QChar(c)));
    input.keys(keys);
  }

  void captureFullScreen() {
    const std::size_t before = pngs(saveFolder).size();
    ToolRun r = intent("CaptureFullScreen");
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    ASSERT_FALSE(newCapture(saveFolder, before, 20000ms).empty()) << "no capture";
    std::this_thread::sleep_for(1500ms);
  }

  // The palette's shortcut, `action` typed and run.
  void paletteRuns(const std::string& action) {
    input.keys({"Shift_L+Super_L+k"});
    ASSERT_TRUE(oursInTheMiddle(true)) << "no palette; " << errors();
    type(action);
    input.keys({"Return"});
    std::this_thread::sleep_for(1s);
  }
};

// Nothing stands the GUI thread still for more than 100 ms (the stall log
// lists every stand-still over that), and every folder the session made is
// this user's alone.
TEST_F(GnomeSession, AnOrdinarySessionNeverStandsStillAndMakesOnlyPrivateFolders) {
  cover("#2a7fd4");
  // The first start, on no settings at all.
  startApp();
  ASSERT_TRUE(waitFor([&] { return fs::exists(config / "defaults.json"); }, 10000ms))
      << "the first start wrote no settings";
  std::this_thread::sleep_for(2s);
  quit();

  launchWith(settings());
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(captureFullScreen());
  // An area.
  auto area = startIntent("CaptureArea");
  std::this_thread::sleep_for(2500ms);
  input.drag(outputs()[0], {150, 120}, {451, 271});
  ASSERT_FALSE(newCapture(saveFolder, 4, 20000ms).empty()) << "no area capture";
  EXPECT_TRUE(area->waitForFinished(10000));
  std::this_thread::sleep_for(1500ms);

  // History, and its search.
  ASSERT_NO_FATAL_FAILURE(paletteRuns("history"));
  ASSERT_TRUE(oursInTheMiddle(true)) << "no History window; " << errors();
  std::this_thread::sleep_for(1500ms);
  type("screenshot");
  std::this_thread::sleep_for(1s);
  // GNOME's own key for closing a window.
  input.keys({"Escape", "Alt_L+F4"});
  ASSERT_TRUE(oursInTheMiddle(false)) << "History stayed; " << errors();

  // Search Captures.
  ASSERT_NO_FATAL_FAILURE(paletteRuns("search captures"));
  ASSERT_TRUE(oursInTheMiddle(true)) << "no search; " << errors();
  type("screen");
  std::this_thread::sleep_for(1500ms);
  input.keys({"Alt_L+F4"});
  ASSERT_TRUE(oursInTheMiddle(false)) << "the search stayed; " << errors();

  // A recording of a few seconds of the whole display: the picker, then a
  // click, which takes all of it.
  auto toggle = startIntent("StartOrStopRecording");
  std::this_thread::sleep_for(2500ms);
  input.move(outputs()[0], {600, 300});
  input.drag(outputs()[0], {640, 360}, {640, 360});
  std::this_thread::sleep_for(4s);
  auto stop = startIntent("StartOrStopRecording");
  EXPECT_TRUE(stop->waitForFinished(20000));
  ASSERT_TRUE(waitFor([&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(saveFolder, error))
      if (entry.path().extension() == ".mp4") return true;
    return false;
  }, 60000ms)) << "no recording saved; " << errors();
  std::this_thread::sleep_for(2s);

  // Settings, from the palette, and each of its tabs clicked: the row of
  // tab buttons along its top, as GNOME places the window in the middle and
  // this desktop's fonts lay it out.
  ASSERT_NO_FATAL_FAILURE(paletteRuns("settings"));
  ASSERT_TRUE(oursInTheMiddle(true)) << "no Settings; " << errors();
  std::this_thread::sleep_for(1500ms);
  for (int x : {881, 803, 742, 679, 595, 520, 455, 389, 327}) {
    input.click(outputs()[0], {x, 150});
    std::this_thread::sleep_for(700ms);
  }
  input.keys({"Alt_L+F4"});
  ASSERT_TRUE(oursInTheMiddle(false)) << "Settings stayed; " << errors();
  ASSERT_NO_FATAL_FAILURE(captureFullScreen());
  quit();

  for (const std::string& stall : stallsOver(apptest::scaled(100ms))) ADD_FAILURE() << stall;
  for (const auto& [folder, mode] : foldersUnderHome())
    EXPECT_EQ(mode, 0700u) << folder << " is " << std::oct << mode;
}

}  // namespace
}  // namespace pictrove::waylandtest
