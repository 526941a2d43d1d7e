// Runs against a real X server (Xvfb in CI); labelled x11.
#include <gtest/gtest.h>

#include "Platform/X11/X11ScreenBackend.h"

namespace pictrove {
namespace {

TEST(X11ScreenBackend, ListsThePrimaryDisplayAndGrabsIt) {
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend) << "no X server";
  auto displays = backend->displays();
  ASSERT_FALSE(displays.empty());
  const DisplayInfo& primary = displays.front();
  EXPECT_EQ(primary.frame.origin, (Point{0, 0}));
  EXPECT_TRUE(backend->probeGrab());
  EXPECT_EQ(backend->primaryScreenRect().size, primary.frame.size);
  auto grab = backend->grabDisplay(primary, false);
  ASSERT_TRUE(std::holds_alternative<GrabbedImage>(grab)) << std::get<CaptureError>(grab).message();
  const QImage& image = std::get<GrabbedImage>(grab).image;
  EXPECT_EQ(image.width(), static_cast<int>(primary.frame.width()));
  EXPECT_EQ(image.height(), static_cast<int>(primary.frame.height()));

  DisplayInfo gone = primary;
  gone.id = 0xdeadbeef;
  auto missing = backend->grabDisplay(gone, false);
  ASSERT_TRUE(std::holds_alternative<CaptureError>(missing));
  EXPECT_EQ(std::get<CaptureError>(missing).message(), "That display isn't available anymore.");
  EXPECT_TRUE(std::holds_alternative<CaptureError>(backend->grabWindow(0xdeadbeef, false)));
}

}  // namespace
}  // namespace pictrove
