// Runs against a real X server (Xvfb in CI); labelled x11.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <QPainter>
#include <xcb/composite.h>

#include "Platform/X11/X11ScreenBackend.h"
#include "tests/Platform/PrivateXServer.h"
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
  // The message after << is evaluated only when the assertion fails. On success the variant holds
  // an image, and std::get<CaptureError> would throw.
  ASSERT_TRUE(std::holds_alternative<GrabbedImage>(grab)) << std::get<CaptureError>(grab).message();
  const QImage& image = std::get<GrabbedImage>(grab).image;
  EXPECT_EQ(image.width(), static_cast<int>(primary.frame.width()));
  EXPECT_EQ(image.height(), static_cast<int>(primary.frame.height()));

  DisplayInfo gone = primary;
  // Everything but the id is still that of a real display, so a grab that went by the frame alone
  // would wrongly succeed.
  gone.id = 0xdeadbeef;
  auto missing = backend->grabDisplay(gone, false);
  ASSERT_TRUE(std::holds_alternative<CaptureError>(missing));
  EXPECT_EQ(std::get<CaptureError>(missing).message(), "That display isn't available anymore.");
  EXPECT_TRUE(std::holds_alternative<CaptureError>(backend->grabWindow(0xdeadbeef, false)));
}

// Colors as QImage gives them, with alpha 255. Masked with 0xffffff they are the pixel values a
// 24-bit screen takes, so the tests that use them directly need such a screen.
constexpr QRgb red = 0xffd02020, blue = 0xff2040d0;

// A red window half under a blue one; the blue one covers the red one's
// right part from (50, 30).
struct CoveredWindow {
  x11test::TestWindows windows;
  xcb_window_t under = 0;
  void make() {
    under = windows.add(100, 100, 200, 150, red & 0xffffff);
    // X puts a new window above its siblings, so being made second is what places the blue one on
    // top.
    windows.add(150, 130, 200, 200, blue & 0xffffff);
    windows.publishStacking();
    windows.sync();
  }
};

QImage windowImage(X11ScreenBackend& backend, xcb_window_t window) {
  auto grab = backend.grabWindow(window, false);
  if (auto* error = std::get_if<CaptureError>(&grab)) {
    // ASSERT can't be used in a function that returns a value. The failure is recorded here, and
    // the null image then stops the caller at its size check.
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
  // (10, 10) lies outside the covered part. (120, 80) is (220, 180) on the screen, inside the blue
  // window, and without compositing the server has no red pixels to give for it.
  EXPECT_EQ(image.pixel(10, 10), red);
  EXPECT_EQ(image.pixel(120, 80), blue);
}

// Whether a window just taken off an area leaves only what the server paints
// itself: other windows and a compositing manager have to draw first.
TEST(X11ScreenBackend, OnlyTheBackgroundUnderAreasWithoutWindowsOrCompositor) {
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend) << "no X server";
  x11test::TestWindows windows;
  ASSERT_TRUE(windows.ok());
  windows.add(100, 100, 200, 150, red & 0xffffff);
  // Mapped and then unmapped, so its area must count as empty although the window still exists. It
  // later serves as the owner of the compositor selection, for which it needn't be shown.
  xcb_window_t gone = windows.add(400, 100, 100, 100, blue & 0xffffff);
  xcb_unmap_window(windows.get(), gone);
  windows.sync();
  // The shown window covers x 100 to 299 and y 100 to 249. An area from (290, 240) shares its last
  // 10 by 10 pixels and counts as touching; one starting at x 300 is just past the edge and
  // doesn't. With several areas, a single one over a window is enough to make the answer false.
  struct Case {
    const char* name;
    std::vector<Rect> areas;
    bool onlyBackground;
  } cases[] = {
      {"inside a shown window", {Rect(150, 150, 20, 20)}, false},
      {"touching its corner", {Rect(290, 240, 20, 20)}, false},
      {"beside it", {Rect(300, 100, 50, 50)}, true},
      {"where a window was unmapped", {Rect(420, 120, 20, 20)}, true},
      {"one of two over it", {Rect(300, 100, 50, 50), Rect(120, 120, 5, 5)}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(backend->showsOnlyBackground(c.areas), c.onlyBackground) << c.name;

  // A compositing manager redraws everything itself, later.
  auto* atom = xcb_intern_atom_reply(windows.get(), xcb_intern_atom(windows.get(), 0, 13, "_NET_WM_CM_S0"), nullptr);
  ASSERT_NE(atom, nullptr);
  // A compositing manager makes itself known by owning the selection _NET_WM_CM_S0, where 0 is the
  // screen number. Owning it is all that is needed here; nothing is really composited. The area
  // asked about is one that was background only a moment ago, so the owner alone changes the
  // answer.
  xcb_set_selection_owner(windows.get(), gone, atom->atom, XCB_CURRENT_TIME);
  windows.sync();
  EXPECT_FALSE(backend->showsOnlyBackground({Rect(300, 100, 50, 50)}));
  // Given up explicitly, so that tests running later on the same server don't find a compositor.
  xcb_set_selection_owner(windows.get(), XCB_NONE, atom->atom, XCB_CURRENT_TIME);
  windows.sync();
  std::free(atom);
}

// Marks a window as this process's, as toolkits mark their windows.
void ownedByUs(x11test::TestWindows& windows, xcb_window_t window) {
  auto* atom = xcb_intern_atom_reply(windows.get(), xcb_intern_atom(windows.get(), 0, 11, "_NET_WM_PID"), nullptr);
  ASSERT_NE(atom, nullptr);
  const auto pid = static_cast<std::uint32_t>(::getpid());
  // For format 32, xcb takes packed 32-bit items, so the process id is held in a fixed-width type;
  // a pointer to a wider one would be right only on some byte orders.
  xcb_change_property(windows.get(), XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
  std::free(atom);
}

// A window of ours over one of another program that draws only once. With
// the windows' contents kept, a grab around ours reads what it covers while
// it stays on the screen, and once it goes the server paints the covered
// part back itself, so a grab needs no wait; without, there is no grab
// around it, and the screen keeps showing ours there until the program
// draws again.
TEST(X11ScreenBackend, KeptContentsAreBackAtOnceWhereAWindowWent) {
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend) << "no X server";
  const DisplayInfo primary = backend->displays().front();
  // Two connections stand for two programs. Only the window of the second one, ours, gets this
  // process's id, which is how the backend can tell it from the rest.
  x11test::TestWindows other;
  ASSERT_TRUE(other.ok());
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "not kept");
    backend->keepWindowContents(kept);
    xcb_window_t drawn = other.addDrawnOnce(100, 100, 200, 150, red & 0xffffff);
    xcb_window_t theirs = other.add(400, 300, 50, 50, blue & 0xffffff);
    other.sync();
    // Made inside the loop and after the other program's windows, so the cover lies above the red
    // one. It spans x 150 to 249 and y 130 to 229, wholly within red's 100 to 299 and 100 to 249.
    x11test::TestWindows ours;
    xcb_window_t cover = ours.add(150, 130, 100, 100, blue & 0xffffff);
    ownedByUs(ours, cover);
    ours.sync();

    // Has to be taken while ours is still mapped. The plain grab right after it proves that ours
    // was on the screen, so red at (200, 180) in this image can only come from the kept contents.
    std::optional<GrabResult> around = backend->grabAroundOwnWindows(primary, false, CleanCapturePreferences{}, true);
    auto plain = backend->grabDisplay(primary, false);
    ASSERT_TRUE(std::holds_alternative<GrabbedImage>(plain));
    const QImage& screen = std::get<GrabbedImage>(plain).image;
    EXPECT_EQ(screen.pixel(200, 180), blue) << "ours is on the screen";
    // Without kept contents the answer is an empty optional, not an error: a grab around our
    // windows isn't to be had, and the caller needs another way.
    EXPECT_EQ(around.has_value(), kept);
    if (around) {
      ASSERT_TRUE(std::holds_alternative<GrabbedImage>(*around));
      const QImage& image = std::get<GrabbedImage>(*around).image;
      ASSERT_EQ(image.size(), screen.size());
      EXPECT_EQ(image.pixel(200, 180), red) << "around ours";
      EXPECT_EQ(image.pixel(420, 320), blue) << "another program's window";
      EXPECT_EQ(image.pixel(20, 20), screen.pixel(20, 20)) << "the background";
    }

    xcb_unmap_window(ours.get(), cover);
    ours.sync();
    // The red window still lies under this area, which in the test above is enough for false. With
    // contents kept the answer is true all the same, because the server restores that part itself
    // and nobody has to draw first.
    EXPECT_EQ(backend->showsOnlyBackground({Rect(150, 130, 100, 100)}), kept);
    auto grab = backend->grabDisplay(primary, false);
    ASSERT_TRUE(std::holds_alternative<GrabbedImage>(grab));
    const QImage& image = std::get<GrabbedImage>(grab).image;
    EXPECT_EQ(image.pixel(120, 120), red) << "where nothing covered it";
    // (200, 180) was under ours. Kept, the red comes back by the time of this grab; not kept, the
    // blue of the unmapped window stays, since the red one's program doesn't draw again.
    EXPECT_EQ(image.pixel(200, 180), kept ? red : blue) << "where ours was";
    // The connection outlives the round, so its windows are removed by hand. Otherwise the second
    // round would start with those of the first still on the screen.
    xcb_destroy_window(other.get(), drawn);
    xcb_destroy_window(other.get(), theirs);
    other.sync();
  }
  backend->keepWindowContents(false);
}

// "Hide tray icons and the clock" leaves out a desktop's panels on whichever
// edge they stand, and keeps a dock window that lies along none.
TEST(X11ScreenBackend, HidingTrayIconsLeavesOutPanelsOnEveryEdge) {
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend) << "no X server";
  const DisplayInfo primary = backend->displays().front();
  const int w = static_cast<int>(primary.frame.width()), h = static_cast<int>(primary.frame.height());
  auto plain = [&] {
    auto grab = backend->grabDisplay(primary, false);
    EXPECT_TRUE(std::holds_alternative<GrabbedImage>(grab));
    return std::holds_alternative<GrabbedImage>(grab) ? std::get<GrabbedImage>(grab).image : QImage();
  };
  // Taken before any window is added: this is what must be seen wherever a panel is left out.
  const QImage before = plain();
  ASSERT_FALSE(before.isNull());
  // Leaving a panel out needs the contents of what lies behind it, so keeping starts before the
  // windows are made.
  backend->keepWindowContents(true);

  x11test::TestWindows windows;
  ASSERT_TRUE(windows.ok());
  auto atom = [&](const char* name) {
    auto* reply = xcb_intern_atom_reply(
        windows.get(), xcb_intern_atom(windows.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  };
  const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE"), dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
  // A window is left out only if it is of the dock type and also lies along an edge. The left
  // panel runs from y 100 to h - 101, so it needn't reach the corners. The last two cases each
  // meet one condition: a dock touching no edge, and a window at the bottom edge that is no dock.
  struct Case {
    const char* name;
    QRect frame;
    bool dock, leftOut;
  } cases[] = {
      {"a panel along the top", QRect(0, 0, w, 24), true, true},
      {"a panel along the bottom", QRect(0, h - 30, w, 30), true, true},
      {"a panel along the left", QRect(0, 100, 48, h - 200), true, true},
      {"a panel along the right", QRect(w - 48, 0, 48, h), true, true},
      {"a dock in the middle", QRect(w / 2 - 100, h / 2 - 20, 200, 40), true, false},
      {"an ordinary window along the bottom", QRect(300, h - 200, 200, 200), false, false},
  };
  for (const Case& c : cases) {
    // All windows share one color, so it doesn't matter where panels overlap at the corners. The
    // last window does matter: it covers x 300 to 499 of the bottom panel and is kept, so the
    // panel's center must lie elsewhere, as at about 640 on a screen 1280 wide.
    xcb_window_t window = windows.add(c.frame.x(), c.frame.y(), c.frame.width(), c.frame.height(), 0x30a050);
    if (c.dock) xcb_change_property(windows.get(), XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dock);
  }
  windows.sync();

  const QImage shown = plain();
  // The last argument marks a full-screen capture. The same call with false, at the end of the
  // test, keeps the panels.
  auto clean = backend->grabCleanDisplay(primary, false, {false, false, MenuBarCleanup::hideIcons}, true);
  ASSERT_TRUE(std::holds_alternative<GrabbedImage>(clean)) << std::get<CaptureError>(clean).message();
  const QImage& image = std::get<GrabbedImage>(clean).image;
  ASSERT_EQ(image.size(), before.size());
  for (const Case& c : cases) {
    // QRect's bottomRight is the last pixel inside, x + width - 1, so each of the three points can
    // be read from the image as it is.
    for (QPoint p : {c.frame.topLeft(), c.frame.center(), c.frame.bottomRight()}) {
      // Proves first that the window was painted. Without this, a window that never showed would
      // pass as one left out.
      ASSERT_EQ(shown.pixel(p), 0xff30a050u) << c.name << " isn't on the screen";
      EXPECT_EQ(image.pixel(p), c.leftOut ? before.pixel(p) : 0xff30a050u) << c.name << " at " << p.x() << "," << p.y();
    }
  }
  // Kept outside full-screen captures.
  auto area = backend->grabCleanDisplay(primary, false, {false, false, MenuBarCleanup::hideIcons}, false);
  ASSERT_TRUE(std::holds_alternative<GrabbedImage>(area));
  EXPECT_EQ(std::get<GrabbedImage>(area).image.pixel(cases[1].frame.center()), 0xff30a050u);
  backend->keepWindowContents(false);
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
  // A client has to agree on a version before it uses other Composite requests. The reply itself
  // isn't needed and is freed at once.
  std::free(xcb_composite_query_version_reply(compositor.get(), xcb_composite_query_version(compositor.get(), 0, 4),
                                              nullptr));
  // With manual redirection the server no longer paints top-level windows on the screen but leaves
  // that to this client, which never does. The red pixels can thus only come from the window's own
  // pixmap. Windows made later are redirected too, so this may come before the scene.
  xcb_composite_redirect_subwindows(compositor.get(), compositor.root(), XCB_COMPOSITE_REDIRECT_MANUAL);
  compositor.sync();

  CoveredWindow scene;
  scene.make();
  QImage image = windowImage(*backend, scene.under);
  ASSERT_EQ(image.size(), QSize(200, 150));
  // Only (10, 10) is clear of the blue window; the other three are covered, from the first covered
  // pixel (50, 30) to the last corner (199, 149). Alpha is filled in before comparing, so only the
  // colors are checked here.
  for (QPoint p : {QPoint(10, 10), QPoint(120, 80), QPoint(199, 149), QPoint(50, 30)})
    EXPECT_EQ(image.pixel(p) | 0xff000000, red) << p.x() << "," << p.y();
}

// The pixel the server gives a color on its default colormap, and the color
// that pixel shows, 8 bits a channel.
struct Allocated {
  std::uint32_t pixel;
  QRgb shown;
};

std::optional<Allocated> allocate(xcb_connection_t* c, QRgb color) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // X colors have 16 bits a channel. Times 257 repeats the byte, 0xd0 becoming 0xd0d0 and 255
  // becoming 65535, so the full range is used.
  auto* reply = xcb_alloc_color_reply(
      c,
      xcb_alloc_color(c, screen->default_colormap, static_cast<std::uint16_t>(qRed(color) * 257),
                      static_cast<std::uint16_t>(qGreen(color) * 257), static_cast<std::uint16_t>(qBlue(color) * 257)),
      nullptr);
  if (reply == nullptr) return std::nullopt;
  // The reply holds the color the screen can really show, which may not be the one asked for: with
  // 5 bits for red, 0xd0 has no exact match. Tests compare with this color, not with the request.
  Allocated out{reply->pixel, qRgb(reply->red >> 8, reply->green >> 8, reply->blue >> 8)};
  std::free(reply);
  return out;
}

// Widening 5, 6 or 10 bits to 8 can round differently in the server and in the grab, hence one
// step of leeway a channel. Alpha isn't compared; seeThrough covers that.
bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 && std::abs(qBlue(a) - qBlue(b)) <= 1;
}

// Pixels that come out see-through where the grab is drawn onto a clear
// canvas, as redaction, padding and the editor draw it.
int seeThrough(const QImage& image) {
  // The canvas starts fully transparent, so a pixel ends up with alpha 255 only if the image was
  // painted there as opaque. Zero is the count for a grab without holes.
  QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
  }
  int count = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) count += qAlpha(canvas.pixel(x, y)) != 255;
  return count;
}

TEST(X11ScreenBackend, ScreensOfOtherDepthsGrabInTheirColors) {
  struct Case {
    const char* screen;
    std::vector<std::string> arguments;
  };
  const std::vector<std::string> noSharedMemory{"-extension", "MIT-SHM"};
  // 15, 16 and 30 bits pack the channels differently from the usual 24. The last three cases start
  // the server without MIT-SHM, so the pixels have to come over the connection instead of through
  // shared memory.
  const Case cases[] = {{"320x240x16", {}}, {"320x240x15", {}}, {"320x240x30", {}}, {"320x240x24", {}},
                        {"320x240x16", noSharedMemory}, {"320x240x30", noSharedMemory}, {"320x240x24", noSharedMemory}};
  const QRgb colors[] = {0xffd02020, 0xff20d040, 0xff2040d0, 0xff808080};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + (c.arguments.empty() ? "" : " without shared memory"));
    x11test::PrivateXServer server(c.screen, c.arguments);
    ASSERT_TRUE(server.ok()) << "Xvfb didn't start";
    // Must come before TestWindows and connect(), neither of which is told a display.
    x11test::DisplayScope display(server.display());
    x11test::TestWindows windows;
    ASSERT_TRUE(windows.ok());
    std::vector<QRgb> shown;
    std::vector<xcb_window_t> ids;
    for (int i = 0; i < 4; ++i) {
      auto color = allocate(windows.get(), colors[i]);
      ASSERT_TRUE(color);
      // The window gets the pixel value the server allocated, since an RGB number means another
      // color, or none, at these depths. The windows start at x 10, 80, 150 and 220 and are 60
      // wide, so 40 + 70 * i falls in the middle of each.
      ids.push_back(windows.add(10 + 70 * i, 20, 60, 60, color->pixel));
      shown.push_back(color->shown);
    }
    windows.publishStacking();
    windows.sync();

    auto backend = X11ScreenBackend::connect();
    ASSERT_TRUE(backend);
    EXPECT_TRUE(backend->probeGrab());
    auto grab = backend->grabDisplay(backend->displays().front(), false);
    ASSERT_TRUE(std::holds_alternative<GrabbedImage>(grab)) << std::get<CaptureError>(grab).message();
    const QImage& image = std::get<GrabbedImage>(grab).image;
    ASSERT_EQ(image.size(), QSize(320, 240));
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(near(image.pixel(40 + 70 * i, 50), shown[i]))
          << i << ": " << std::hex << image.pixel(40 + 70 * i, 50) << " for " << shown[i];
    EXPECT_EQ(seeThrough(image), 0);
    QImage window = windowImage(*backend, ids[1]);
    ASSERT_EQ(window.size(), QSize(60, 60));
    // The last pixel of the window: a wrong row length or offset would show here first.
    EXPECT_TRUE(near(window.pixel(59, 59), shown[1])) << std::hex << window.pixel(59, 59);
    EXPECT_EQ(seeThrough(window), 0);
  }
}

TEST(X11ScreenBackend, APaletteScreenSaysWhyItCantBeGrabbed) {
  // At this depth a pixel is an index into a palette, not a color. Connecting still works; it is
  // the grab that fails, with a message that tells the user what to change.
  x11test::PrivateXServer server("320x240x8");
  ASSERT_TRUE(server.ok()) << "Xvfb didn't start";
  x11test::DisplayScope display(server.display());
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend);
  auto grab = backend->grabDisplay(backend->displays().front(), false);
  ASSERT_TRUE(std::holds_alternative<CaptureError>(grab));
  EXPECT_EQ(std::get<CaptureError>(grab).message(),
            "Pictrove can't capture a screen with 8-bit color. Set the display to 16-bit color or more.");
  // Nothing the permission guide could mend.
  EXPECT_TRUE(backend->probeGrab());
}

// Other programs store what bytes they like: a title in ISO 8859-1 or
// COMPOUND_TEXT under WM_NAME, broken UTF-8 under _NET_WM_NAME. What we read
// is always UTF-8, so it can go on to JSON, the elements reader and the
// windows.
TEST(X11ScreenBackend, WindowTitlesAndClassesReadAsUtf8WhateverBytesTheyHold) {
  x11test::PrivateXServer server("320x240x24");
  ASSERT_TRUE(server.ok()) << "Xvfb didn't start";
  x11test::DisplayScope display(server.display());
  auto backend = X11ScreenBackend::connect();
  ASSERT_TRUE(backend);
  x11test::TestWindows windows;
  ASSERT_TRUE(windows.ok());
  xcb_connection_t* c = windows.get();
  auto atom = [&](const std::string& name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  };
  // The length goes along explicitly, so zero bytes and invalid text reach the server unchanged.
  auto set = [&](xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<std::uint32_t>(bytes.size()),
                        bytes.data());
  };
  const xcb_atom_t netName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING"), compound = atom("COMPOUND_TEXT");
  // What xterm stores for the title "Работа ~/src/pictrove — ünïcode 日本":
  // ISO 8859-5, a UTF-8 segment, ISO 8859-1 and JIS X 0208 in turn.
  const std::string xtermTitle =
      "\x1b\x2d\x4c\xc0\xd0\xd1\xde\xe2\xd0 ~/src/pictrove \x1b\x25\x47\xe2\x80\x94\x1b\x25\x40 "
      "\x1b\x2d\x41\xfc\x6e\xef\x63\x6f\x64\x65 \x1b\x24\x28\x42\x46\x7c\x4b\x5c";
  // Each byte that can't be read becomes one U+FFFD: \xFF\xFE gives two, and the cut-off \xC3 at
  // the end gives one. A window with neither property has no title at all, which is not the same
  // as an empty one.
  struct Case {
    const char* name;
    std::optional<std::string> wmName, netWmName;
    std::optional<std::string> title;
    bool compoundWmName = false;
  } cases[] = {
      {"ISO 8859-1 WM_NAME", "Caf\xE9 \xA9 \xFF", std::nullopt, "Caf\u00e9 \u00a9 \u00ff"},
      {"broken UTF-8 _NET_WM_NAME", std::nullopt, "Bad \xFF\xFE name \xC3", "Bad \uFFFD\uFFFD name \uFFFD"},
      {"both: the UTF-8 one wins", "Caf\xE9", "Caf\u00e9 \U0001F600", "Caf\u00e9 \U0001F600"},
      {"COMPOUND_TEXT WM_NAME", xtermTitle, std::nullopt,
       "\u0420\u0430\u0431\u043e\u0442\u0430 ~/src/pictrove \u2014 \u00fcn\u00efcode \u65e5\u672c", true},
      {"none", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    xcb_window_t w = windows.add(10, 10, 50, 50, 0x808080);
    // The property's type tells its encoding: STRING means ISO 8859-1, so the same WM_NAME has to
    // be read in two ways.
    if (k.wmName) set(w, XCB_ATOM_WM_NAME, k.compoundWmName ? compound : xcb_atom_t{XCB_ATOM_STRING}, *k.wmName);
    if (k.netWmName) set(w, netName, utf8, *k.netWmName);
    set(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("caf\xE9\0Caf\xE9\0", 10));
    // Normally a window manager's job. The private server has none, so the test names the front
    // window on the root itself.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windows.root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &w);
    windows.sync();
    std::optional<WindowCandidate> front = backend->frontmostWindow();
    ASSERT_TRUE(front) << k.name;
    // Windows of earlier cases are still there; the id shows that the title read is this case's.
    EXPECT_EQ(front->id, w) << k.name;
    EXPECT_EQ(front->title, k.title) << k.name;
    // WM_CLASS holds two strings, each ended by a zero byte: the instance, then the class. They
    // differ here in their first letter, so taking the instance would give a small c.
    EXPECT_EQ(front->appName, std::optional<std::string>("Caf\u00e9")) << k.name;
  }
}

}  // namespace
}  // namespace pictrove
