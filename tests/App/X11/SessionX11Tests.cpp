// An ordinary first session of the built application, on a home with
// nothing in it yet: the first start, then captures, History and its
// search, Search Captures, a recording, Settings and a quit, as a person
// spends half an hour on them, pressed closer together. Labelled x11.
#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

class SessionOnX11 : public AppOnX11 {
 protected:
  void SetUp() override {
    AppOnX11::SetUp();
    // Nothing of ours yet: only the session's runtime and temporary folders.
    fs::remove_all(home);
    for (const fs::path& folder : {home, home / "run", home / "tmp"}) {
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms::owner_all);
    }
    saveFolder = home / "Pictures" / "Screenshots";
  }

  std::string settings() const {
    return R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
           R"(", "afterScreenshot": "quickAccess", "quickAccessAutoDismiss": 3, "saveAutomatically": true,)"
           R"( "recording": {"countdownSeconds": 0}, "ai": {"search": true}}})";
  }

  void captureFullScreen(std::size_t before) {
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+3");
    ASSERT_TRUE(waitFor([&] { return pngs(saveFolder).size() > before; }, 20s)) << "no capture";
    std::this_thread::sleep_for(1500ms);
  }

  void paletteRuns(const char* action) {
    openPalette();
    xdotool({"type", "--delay", "20", action});
    press("Return");
    std::this_thread::sleep_for(1s);
  }
};

// Nothing stands the GUI thread still for more than 100 ms (the stall log
// lists every stand-still over that), and every folder the session made,
// the save folder, the data folder and those above them included, is this
// user's alone. The data folder was made 0755 by the sync state's writer
// before anything made it private, as were the settings' and the save
// folder, and the cache's by the sound library; Settings stood still
// 400 ms as it opened, making all nine pages and looking each of their
// icons up in the theme's folders.
TEST_F(SessionOnX11, AnOrdinarySessionNeverStandsStillAndMakesOnlyPrivateFolders) {
  // The first start, on no settings at all.
  startApp();
  ASSERT_TRUE(waitFor([&] { return fs::exists(home / ".config" / "pictrove" / "defaults.json"); }, 10s))
      << "the first start wrote no settings";
  std::this_thread::sleep_for(2s);
  quit();

  launchWith(settings());
  for (std::size_t i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(captureFullScreen(i));
  // An area.
  press("ctrl+shift+4");
  pickerOpens();
  xdotool({"mousemove", "150", "120", "mousedown", "1", "mousemove", "300", "200", "mousemove", "451", "271",
           "mouseup", "1"});
  ASSERT_TRUE(waitFor([&] { return pngs(saveFolder).size() == 5; }, 20s)) << "no area capture";
  std::this_thread::sleep_for(1500ms);

  // A screenshot opened in the editor, marked, saved and closed.
  ASSERT_NO_FATAL_FAILURE(paletteRuns("After a Screenshot: Open the Editor"));
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Screenshot "); }, 20s)) << "no editor";
  std::this_thread::sleep_for(2s);
  press("r");
  xdotool({"mousemove", "600", "400", "mousedown", "1", "mousemove", "700", "450", "mousemove", "800", "500",
           "mouseup", "1"});
  std::this_thread::sleep_for(1s);
  press("ctrl+s");
  std::this_thread::sleep_for(1500ms);
  ASSERT_NO_FATAL_FAILURE(paletteRuns("After a Screenshot: Show Quick Access"));

  // History, and its search.
  press("super+shift+h");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^History$"); })) << "no History window";
  std::this_thread::sleep_for(1500ms);
  xdotool({"type", "--delay", "40", "Screenshot"});
  std::this_thread::sleep_for(1s);
  press("Escape");
  press("ctrl+w");
  std::this_thread::sleep_for(500ms);

  // Search Captures.
  ASSERT_NO_FATAL_FAILURE(paletteRuns("Search Captures"));
  xdotool({"type", "--delay", "40", "screen"});
  std::this_thread::sleep_for(1500ms);
  press("Escape");
  std::this_thread::sleep_for(500ms);

  // A recording of a few seconds.
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  std::this_thread::sleep_for(3s);
  press("ctrl+shift+6");
  ASSERT_TRUE(waitFor([&] {
    for (const auto& entry : fs::directory_iterator(saveFolder))
      if (entry.path().extension() == ".mp4") return true;
    return false;
  }, 30s)) << "no recording saved";
  std::this_thread::sleep_for(2s);

  // Settings, from the tray.
  ASSERT_NO_FATAL_FAILURE(chooseTrayItem(2));
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); })) << "no Settings";
  std::this_thread::sleep_for(1500ms);
  // Each of its tabs, clicked: the row of tab buttons along its top, as
  // this desktop's fonts lay it out.
  const QString window = windowId("^Pictrove Settings$");
  for (int x : {590, 514, 456, 388, 306, 230, 166, 98, 36}) {
    xdotool({"mousemove", "--window", window, QString::number(x), "30", "click", "1"});
    std::this_thread::sleep_for(700ms);
  }
  press("ctrl+w");
  std::this_thread::sleep_for(1s);
  ASSERT_NO_FATAL_FAILURE(captureFullScreen(pngs(saveFolder).size()));
  quit();

  for (const std::string& stall : stallsOver(apptest::scaled(100ms))) ADD_FAILURE() << stall;
  for (const auto& [folder, mode] : foldersUnderHome())
    EXPECT_EQ(mode, 0700u) << folder << " is " << std::oct << mode;
}

}  // namespace
}  // namespace pictrove::x11test
