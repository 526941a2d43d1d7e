// Runs against a real X server (Xvfb in CI); labelled x11.
#include <gtest/gtest.h>

#include <xcb/composite.h>

#include "Platform/X11/X11ScreenBackend.h"
#include "tests/Platform/X11TestWindows.h"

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

constexpr QRgb red = 0xffd02020, blue = 0xff2040d0;

// A red window half under a blue one; the blue one covers the red one's
// right part from (50, 30).
struct CoveredWindow {
  x11test::TestWindows windows;
  xcb_window_t under = 0;
  void make() {
    under = windows.add(100, 100, 200, 150, red & 0xffffff);
    windows.add(150, 130, 200, 200, blue & 0xffffff);
    windows.publishStacking();
    windows.sync();
  }
};

QImage windowImage(X11ScreenBackend& backend, xcb_window_t window) {
  auto grab = backend.grabWindow(window, false);
  if (auto* error = std::get_if<CaptureError>(&grab)) {
    ADD_FAILURE() << error->message();
    return {};
  }
  return std::get<GrabbedImage>(grab).image;
}

TEST(X11ScreenBackend, WindowGrabWithoutCompositingShowsWhatCoversIt) {
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend) << "no X server";
  CoveredWindow scene;
  ASSERT_TRUE(scene.windows.ok());
  scene.make();
  QImage image = windowImage(*backend, scene.under);
  ASSERT_EQ(image.size(), QSize(200, 150));
  EXPECT_EQ(image.pixel(10, 10), red);
  EXPECT_EQ(image.pixel(120, 80), blue);
}

TEST(X11ScreenBackend, WindowGrabUnderACompositorKeepsTheCoveredPart) {
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend) << "no X server";
  // This connection plays the compositing manager: every top-level window is
  // kept off screen in a pixmap of its own.
  x11test::TestWindows compositor;
  ASSERT_TRUE(compositor.ok());
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(compositor.get(), &xcb_composite_id);
  if (ext == nullptr || !ext->present) GTEST_SKIP() << "the X server has no Composite extension";
  std::free(xcb_composite_query_version_reply(compositor.get(), xcb_composite_query_version(compositor.get(), 0, 4),
                                              nullptr));
  xcb_composite_redirect_subwindows(compositor.get(), compositor.root(), XCB_COMPOSITE_REDIRECT_MANUAL);
  compositor.sync();

  CoveredWindow scene;
  scene.make();
  QImage image = windowImage(*backend, scene.under);
  ASSERT_EQ(image.size(), QSize(200, 150));
  for (QPoint p : {QPoint(10, 10), QPoint(120, 80), QPoint(199, 149), QPoint(50, 30)})
    EXPECT_EQ(image.pixel(p) | 0xff000000, red) << p.x() << "," << p.y();
}

}  // namespace
}  // namespace pictrove
