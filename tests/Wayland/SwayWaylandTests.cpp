// The application on a headless sway with two outputs and
// xdg-desktop-portal-wlr (tests/Wayland/desktop-session -d sway -o 2 -a):
// stills through the Screenshot portal and the area picker, driven by
// sway's own seat commands and wtype. sway has no ScreenCast without DRM, so
// nothing here records. Labelled wayland.
#include "tests/Wayland/WaylandSession.h"

namespace pictrove::waylandtest {
namespace {

class SwayOnWayland : public AppOnWayland {
 protected:
  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktop(), "sway");
    ASSERT_EQ(outputs().size(), 2) << "the suite runs on two outputs";
  }
};

// The desktop's command a person binds (the Shortcuts tab shows it) takes a
// still of the display through the portal, whole and with its own pixels.
TEST_F(SwayOnWayland, FullScreenStillThroughThePortal) {
  launch();
  cover("#2a7fd4");
  ToolRun r = intent("CaptureFullScreen");
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(sizeOf(shot), "1280x720");
  EXPECT_EQ(pixel(shot, 640, 360), "srgb(42,127,212)");
  EXPECT_EQ(pixel(shot, 1, 1), "srgb(42,127,212)");
  // grim wrote the still where the portal said; it's gone.
  EXPECT_TRUE(pngs("/tmp").empty() || std::none_of(pngs("/tmp").begin(), pngs("/tmp").end(), [](const fs::path& p) {
                return p.filename() == "out.png";
              }));
}

// One picker window full screen on each output over the still; a drag on
// the second output saves exactly that area; Escape on a second pick
// cancels without a file.
TEST_F(SwayOnWayland, AreaPickerOnTheSecondOutput) {
  launch();
  cover("pattern");
  auto capture = startIntent("CaptureArea");
  std::this_thread::sleep_for(2500ms);
  input.drag(outputs()[1], {60, 50}, {360, 250});
  fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  EXPECT_TRUE(capture->waitForFinished(10000));
  fs::path expectedFile = patternFile({60, 50, 300, 200}, 1);
  EXPECT_EQ(sizeOf(shot), "300x200");
  EXPECT_EQ(differingPixels(expectedFile, shot), 0);

  auto again = startIntent("CaptureArea");
  std::this_thread::sleep_for(2500ms);
  input.keys({"Escape"});
  EXPECT_TRUE(again->waitForFinished(10000));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pngs(saveFolder).size(), 1u);
}

}  // namespace
}  // namespace pictrove::waylandtest
