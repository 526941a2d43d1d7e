// Runs against a real X server (Xvfb in CI); labelled x11.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Platform/X11/X11ShmGrabber.h"
#include "tests/Platform/X11TestWindows.h"

namespace pictrove {
namespace {

constexpr QRgb red = 0xffd02020, blue = 0xff2040d0;

// Shared memory this process has mapped and touched, in KiB.
long residentSharedKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "RssShmem:" && status >> value) return value;
    status.ignore(1 << 10, '\n');
  }
  return -1;
}

struct Scene {
  x11test::TestWindows windows;
  Scene() {
    windows.add(0, 0, 64, 64, red & 0xffffff);
    windows.add(64, 0, 64, 64, blue & 0xffffff);
    windows.sync();
  }
};

TEST(X11ShmGrabber, ReusesItsSegmentButNeverUnderAnImageStillInUse) {
  Scene scene;
  ASSERT_TRUE(scene.windows.ok()) << "no X server";
  X11ShmGrabber grabber(scene.windows.get());
  ASSERT_TRUE(grabber.available());

  std::optional<const QImage> first = grabber.grab(scene.windows.root(), 0, 0, 64, 64);
  std::optional<const QImage> second = grabber.grab(scene.windows.root(), 64, 0, 64, 64);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->constBits(), second->constBits());
  EXPECT_EQ(first->pixel(5, 5), red);
  EXPECT_EQ(second->pixel(5, 5), blue);
  const uchar* kept = first->constBits();
  first.reset();
  second.reset();

  std::optional<const QImage> third = grabber.grab(scene.windows.root(), 64, 0, 64, 64);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->constBits(), kept);
  EXPECT_EQ(third->pixel(63, 63), blue);
  EXPECT_EQ(grabber.keptBytes(), 64u * 64 * 4);
}

// A recording's grab leaves the fourth bytes as served and the colours the
// same; a screenshot's has them at 255, as an RGB32 image must.
TEST(X11ShmGrabber, OnlyAnOpaqueGrabSetsTheFourthByte) {
  Scene scene;
  ASSERT_TRUE(scene.windows.ok()) << "no X server";
  X11ShmGrabber grabber(scene.windows.get());
  std::optional<const QImage> served =
      grabber.grab(scene.windows.root(), 0, 0, 128, 64, {}, X11ShmGrabber::Padding::asServed);
  ASSERT_TRUE(served);
  const QImage colours = served->copy();
  served.reset();
  std::optional<const QImage> opaque = grabber.grab(scene.windows.root(), 0, 0, 128, 64);
  ASSERT_TRUE(opaque);
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 128; x += 5) {
      EXPECT_EQ(colours.pixel(x, y) & 0xffffff, opaque->pixel(x, y) & 0xffffff) << x << "," << y;
      EXPECT_EQ(qAlpha(opaque->pixel(x, y)), 255) << x << "," << y;
    }
}

// A grab of most of the screen, many megabytes, at a width that is no
// multiple of four pixels, reads what the server's own GetImage reads of the
// same rectangle, pixel for pixel, with every pixel opaque; windows of many
// colours lie across it from top to bottom.
TEST(X11ShmGrabber, ALargeGrabReadsWhatTheServerReadsEverywhere) {
  x11test::TestWindows windows;
  ASSERT_TRUE(windows.ok()) << "no X server";
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(windows.get())).data;
  const int w = screen->width_in_pixels - 3, h = screen->height_in_pixels - 1;
  for (int top = 0, i = 0; top < h; top += 37, ++i)
    windows.add((i * 53) % (w / 2), top, w / 3, 41, 0x10204u * static_cast<std::uint32_t>(i * 7 + 1) & 0xffffff);
  windows.sync();
  X11ShmGrabber grabber(windows.get());
  for (auto padding : {X11ShmGrabber::Padding::opaque, X11ShmGrabber::Padding::asServed}) {
    SCOPED_TRACE(padding == X11ShmGrabber::Padding::opaque ? "opaque" : "as served");
    std::optional<const QImage> image = grabber.grab(windows.root(), 1, 1, w, h, {}, padding);
    ASSERT_TRUE(image);
    xcb_get_image_reply_t* plain = xcb_get_image_reply(
        windows.get(),
        xcb_get_image(windows.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, windows.root(), 1, 1, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(h), ~0u),
        nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(xcb_get_image_data_length(plain)), std::size_t(w) * h * 4);
    const auto* served = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(plain));
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image->constScanLine(y));
      for (int x = 0; x < w && wrong < 5; ++x) {
        const std::uint32_t expected = served[std::size_t(y) * w + x] & 0xffffff;
        const bool right = (row[x] & 0xffffff) == expected &&
                           (padding != X11ShmGrabber::Padding::opaque || row[x] >> 24 == 0xff);
        if (!right) ADD_FAILURE() << x << "," << y << ": " << std::hex << row[x] << " for " << expected;
        wrong += !right;
      }
    }
    std::free(plain);
  }
}

TEST(X11ShmGrabber, GrowsItsSegmentForALargerArea) {
  Scene scene;
  ASSERT_TRUE(scene.windows.ok()) << "no X server";
  X11ShmGrabber grabber(scene.windows.get());
  ASSERT_TRUE(grabber.grab(scene.windows.root(), 0, 0, 8, 8));
  auto larger = grabber.grab(scene.windows.root(), 0, 0, 128, 64);
  ASSERT_TRUE(larger);
  EXPECT_EQ(larger->pixel(0, 0), red);
  EXPECT_EQ(larger->pixel(127, 63), blue);
  EXPECT_EQ(grabber.keptBytes(), 128u * 64 * 4);
}

// A grabber whose 512×512 segment the server has filled once and whose
// pages this process has let go of, as after a quiet while.
class X11ShmGrabberAtRest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene.windows.ok()) << "no X server";
    ASSERT_TRUE(grabber.prepare(scene.windows.root(), 512, 512));
    grabber.letGoOfPages();
  }
  Scene scene;
  X11ShmGrabber grabber{scene.windows.get()};
};

// Grabs in a row find our pages of the segment still there; once they are
// let go (after a quiet while), the next grab maps them again and reads
// what the server wrote since.
TEST_F(X11ShmGrabberAtRest, KeepsItsPagesBetweenGrabsAndGivesThemBackOnceLetGo) {
  const long atRest = residentSharedKb();
  const long pages = 512 * 512 * 4 / 1024 * 9 / 10;
  auto reds = [](const QImage& image) {
    unsigned count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == red;
    return count;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      auto image = grabber.grab(scene.windows.root(), 0, 0, 512, 512);
      ASSERT_TRUE(image);
      EXPECT_EQ(reds(*image), 64u * 64);
      EXPECT_GE(residentSharedKb() - atRest, pages);
    }
    // The image is gone; the next grab would find the pages.
    EXPECT_GE(residentSharedKb() - atRest, pages);
    {
      auto image = grabber.grab(scene.windows.root(), 0, 0, 512, 512);
      ASSERT_TRUE(image);
      EXPECT_EQ(reds(*image), 64u * 64);
    }
    grabber.letGoOfPages();
    EXPECT_LE(residentSharedKb() - atRest, 64);
  }
}

// The one-pixel probe of the screen before a capture maps only the page it
// reads: the whole screen's grab after it still maps all of its own pages
// in one call, and the contents are the server's.
TEST_F(X11ShmGrabberAtRest, AGrabAfterASmallerOneMapsTheRestOfItsPages) {
  EXPECT_EQ(grabber.mappedBytes(), 0u);
  ASSERT_TRUE(grabber.grab(scene.windows.root(), 0, 0, 1, 1));
  EXPECT_LT(grabber.mappedBytes(), 512u * 512 * 4);
  auto whole = grabber.grab(scene.windows.root(), 0, 0, 512, 512);
  ASSERT_TRUE(whole);
  EXPECT_GE(grabber.mappedBytes(), 512u * 512 * 4);
  EXPECT_EQ(whole->pixel(0, 0), red);
  EXPECT_EQ(whole->pixel(127, 63), blue);
  // A smaller grab after it keeps the larger mapping.
  whole.reset();
  ASSERT_TRUE(grabber.grab(scene.windows.root(), 0, 0, 8, 8));
  EXPECT_GE(grabber.mappedBytes(), 512u * 512 * 4);
}

TEST(X11ShmGrabber, AnImageOutlivesItsGrabber) {
  Scene scene;
  ASSERT_TRUE(scene.windows.ok()) << "no X server";
  std::optional<QImage> kept, own;
  {
    X11ShmGrabber grabber(scene.windows.get());
    kept = grabber.grab(scene.windows.root(), 0, 0, 64, 64);
    own = grabber.grab(scene.windows.root(), 64, 0, 64, 64);
  }
  ASSERT_TRUE(kept && own);
  EXPECT_EQ(kept->pixel(10, 10), red);
  EXPECT_EQ(own->pixel(10, 10), blue);
}

}  // namespace
}  // namespace pictrove
