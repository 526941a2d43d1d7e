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
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+6");
  pickerOpens();
  xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "400", "300", "mousemove", "601", "451",
           "mouseup", "1"});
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

}  // namespace
}  // namespace pictrove::x11test
