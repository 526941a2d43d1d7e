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
