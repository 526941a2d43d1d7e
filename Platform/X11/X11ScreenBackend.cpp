#include "Platform/X11/X11ScreenBackend.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <xcb/composite.h>
#include <xcb/randr.h>

#include "Platform/X11/X11Cursor.h"
#include "Platform/X11/X11StackedWindows.h"
#include "Platform/X11/XcbReply.h"

namespace pictrove {

namespace {

std::optional<QImage> plainGrab(xcb_connection_t* c, xcb_drawable_t drawable, int x, int y, int w, int h,
                                const X11PixelFormat& format) {
  if (!format.readable()) return std::nullopt;
  QImage image(w, h, format.native() ? format.nativeFormat() : QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  const std::size_t stride = format.bytesPerLine(w);
  // Requests are capped in size; take the image in bands.
  const std::size_t bandBytes = std::size_t{4} << 20;
  const int band = static_cast<int>(std::clamp<std::size_t>(bandBytes / stride, 1, static_cast<std::size_t>(h)));
  for (int top = 0; top < h; top += band) {
    int rows = std::min(band, h - top);
    Freed<xcb_get_image_reply_t> reply{xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(x), static_cast<int16_t>(y + top),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(rows), ~0u),
        nullptr)};
    const std::size_t needed = stride * static_cast<std::size_t>(rows);
    if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.p)) < needed) return std::nullopt;
    const auto* data = xcb_get_image_data(reply.p);
    if (!format.native()) {
      format.convert(data, w, rows, image, top);
      continue;
    }
    for (int row = 0; row < rows; ++row) {
      std::memcpy(image.scanLine(top + row), data + static_cast<std::size_t>(row) * stride,
                  static_cast<std::size_t>(w) * 4);
      format.makeOpaque(image.scanLine(top + row), w, 1);
    }
  }
  return image;
}

}  // namespace

std::unique_ptr<X11ScreenBackend> X11ScreenBackend::connect() {
  auto x = X11Connection::open();
  if (!x) return nullptr;
  return std::unique_ptr<X11ScreenBackend>(new X11ScreenBackend(std::move(x)));
}

struct X11ScreenBackend::Grabs {
  std::mutex mutex;
  std::condition_variable ended;
  int underWay = 0;
  bool closed = false;
};

X11ScreenBackend::X11ScreenBackend(std::unique_ptr<X11Connection> x)
    : x_(std::move(x)),
      shm_(x_->get()),
      areaShm_(x_->get(), true),
      rootFormat_(X11PixelFormat::of(xcb_get_setup(x_->get()), x_->screen(), x_->screen()->root_depth,
                                     x_->screen()->root_visual)),
      grabs_(std::make_shared<Grabs>()) {}

X11ScreenBackend::~X11ScreenBackend() {
  // A grab asks the server a few things: it ends soon, even when the server
  // has gone.
  std::unique_lock lock(grabs_->mutex);
  grabs_->closed = true;
  grabs_->ended.wait(lock, [this] { return grabs_->underWay == 0; });
}

ScreenBackend::Grabber X11ScreenBackend::offThreadGrabber() {
  return [this, grabs = grabs_](const DisplayInfo& display, bool showCursor, const CleanCapturePreferences& clean,
                                bool fullScreen) -> GrabResult {
    {
      std::lock_guard lock(grabs->mutex);
      if (grabs->closed) return CaptureError::noDisplay();
      ++grabs->underWay;
    }
    GrabResult grab = grabCleanDisplay(display, showCursor, clean, fullScreen);
    std::lock_guard lock(grabs->mutex);
    --grabs->underWay;
    grabs->ended.notify_all();
    return grab;
  };
}

std::vector<DisplayInfo> X11ScreenBackend::displays() {
  xcb_connection_t* c = x_->get();
  std::vector<DisplayInfo> out;
  Freed<xcb_randr_get_monitors_reply_t> reply{
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x_->root(), 1), nullptr)};
  Rect primary = x_->primaryRootRect(reply.p);
  if (reply) {
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.p); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
      Rect root(it.data->x, it.data->y, it.data->width, it.data->height);
      DisplayInfo d{it.data->name, x_->rootToGlobal(root, primary), 1};
      if (it.data->primary) out.insert(out.begin(), d);
      else out.push_back(d);
    }
  }
  if (out.empty()) out.push_back({1, x_->rootToGlobal(primary, primary), 1});
  return out;
}

std::vector<WindowCandidate> X11ScreenBackend::windowsFrontToBack() {
  xcb_connection_t* c = x_->get();
  Rect primary = x_->primaryRootRect();
  xcb_atom_t stacking = x_->atom("_NET_CLIENT_LIST_STACKING");
  std::vector<std::uint32_t> clients = x_->cardinals(x_->root(), stacking, XCB_ATOM_WINDOW);
  xcb_atom_t extents = x_->atom("_NET_FRAME_EXTENTS"), wmState = x_->atom("_NET_WM_STATE");
  xcb_atom_t hidden = x_->atom("_NET_WM_STATE_HIDDEN"), above = x_->atom("_NET_WM_STATE_ABOVE");
  xcb_atom_t type = x_->atom("_NET_WM_WINDOW_TYPE"), dock = x_->atom("_NET_WM_WINDOW_TYPE_DOCK");
  xcb_atom_t desktop = x_->atom("_NET_WM_WINDOW_TYPE_DESKTOP");

  std::vector<WindowCandidate> out;
  for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
    xcb_window_t w = *it;
    Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)};
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    auto states = x_->cardinals(w, wmState, XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), hidden) != states.end()) continue;
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)};
    Freed<xcb_translate_coordinates_reply_t> at{
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, x_->root(), 0, 0), nullptr)};
    if (!geometry || !at) continue;
    Rect frame(at->dst_x, at->dst_y, geometry->width, geometry->height);
    auto e = x_->cardinals(w, extents, XCB_ATOM_CARDINAL);  // left, right, top, bottom
    if (e.size() == 4)
      frame = Rect(frame.origin.x - e[0], frame.origin.y - e[2], frame.size.width + e[0] + e[1],
                   frame.size.height + e[2] + e[3]);

    WindowCandidate window;
    window.id = w;
    window.frame = x_->rootToQuartz(frame, primary);
    auto types = x_->cardinals(w, type, XCB_ATOM_ATOM);
    if (std::find(types.begin(), types.end(), desktop) != types.end()) window.layer = -2147483623;
    else if (std::find(types.begin(), types.end(), dock) != types.end()) window.layer = 20;
    else if (std::find(states.begin(), states.end(), above) != states.end()) window.layer = 3;
    describe(w, window);
    out.push_back(std::move(window));
  }
  return out;
}

void X11ScreenBackend::describe(xcb_window_t w, WindowCandidate& window) {
  // Asked together, answered while the title is read: one wait for the
  // server rather than one for each.
  xcb_get_property_cookie_t pidAsked = x_->ask(w, x_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
  xcb_get_property_cookie_t classAsked = x_->ask(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  window.title = x_->title(w);
  auto pid = x_->cardinals(pidAsked);
  window.ownerPID = pid.empty() ? -1 : static_cast<std::int32_t>(pid[0]);
  if (auto wmClass = x_->latin1Text(classAsked)) {
    // "instance\0Class\0": the class names the application.
    auto first = wmClass->find('\0');
    std::string name = first == std::string::npos ? *wmClass : wmClass->substr(first + 1);
    if (!name.empty() && name.back() == '\0') name.pop_back();
    if (!name.empty()) window.appName = name;
  }
}

std::optional<WindowCandidate> X11ScreenBackend::frontmostWindow() {
  auto active = x_->cardinals(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (active.empty() || active[0] == XCB_WINDOW_NONE) return std::nullopt;
  WindowCandidate window;
  window.id = active[0];
  describe(active[0], window);
  return window;
}

GrabResult X11ScreenBackend::grabRoot(const Rect& rootRect, bool showCursor, X11ShmGrabber& shm) {
  xcb_connection_t* c = x_->get();
  Rect screen(0, 0, x_->screen()->width_in_pixels, x_->screen()->height_in_pixels);
  Rect r = rootRect.standardized().intersection(screen);
  int x = static_cast<int>(r.origin.x), y = static_cast<int>(r.origin.y);
  int w = static_cast<int>(r.size.width), h = static_cast<int>(r.size.height);
  if (w <= 0 || h <= 0) return CaptureError::noDisplay();
  if (!rootFormat_ || !rootFormat_->readable()) return CaptureError::unsupportedDepth(x_->screen()->root_depth);
  std::optional<QImage> image = shm.grab(x_->root(), x, y, w, h, *rootFormat_);
  if (!image) image = plainGrab(c, x_->root(), x, y, w, h, *rootFormat_);
  if (!image) {
    if (xcb_connection_has_error(c)) return CaptureError::failed("The connection to the X server was lost.");
    return CaptureError::permissionMissing();
  }
  if (showCursor) X11Cursor::draw(c, *image, x, y);
  return GrabbedImage{std::move(*image), 1};
}

GrabResult X11ScreenBackend::grabDisplay(const DisplayInfo& display, bool showCursor) {
  for (const DisplayInfo& d : displays())
    if (d.id == display.id) return grabRoot(x_->globalToRoot(d.frame, x_->primaryRootRect()), showCursor, shm_);
  return CaptureError::noDisplay();
}

GrabResult X11ScreenBackend::grabDisplayArea(const DisplayInfo& display, const Rect& pixels) {
  for (const DisplayInfo& d : displays()) {
    if (d.id != display.id) continue;
    // Points are pixels here: the area lies at its offset from the display's corner.
    Rect root = x_->globalToRoot(d.frame, x_->primaryRootRect());
    Rect area = pixels.offsetBy(root.minX(), root.minY()).intersection(root);
    if (area.isEmpty()) return CaptureError::noDisplay();
    return grabRoot(area, false, areaShm_);
  }
  return CaptureError::noDisplay();
}

std::optional<QImage> X11ScreenBackend::composedWindow(xcb_window_t window, const Rect& rootFrame) {
  xcb_connection_t* c = x_->get();
  if (!compositeReady_) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_composite_id);
    if (ext == nullptr || !ext->present) return std::nullopt;
    // Naming a window's pixmap needs version 0.2.
    Freed<xcb_composite_query_version_reply_t> version{
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr)};
    if (!version || (version->major_version == 0 && version->minor_version < 2)) return std::nullopt;
    compositeReady_ = true;
  }
  // The window manager's frame, the root's child, is what is redirected.
  xcb_window_t top = window;
  while (true) {
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr)};
    if (!tree) return std::nullopt;
    if (tree->parent == x_->root() || tree->parent == XCB_WINDOW_NONE) break;
    top = tree->parent;
  }
  Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr)};
  Freed<xcb_translate_coordinates_reply_t> at{
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, top, x_->root(), 0, 0), nullptr)};
  Freed<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr)};
  if (!geometry || !at || !attributes) return std::nullopt;
  // The pixmap has the frame's depth and visual, which need not be the root's.
  auto format = X11PixelFormat::of(xcb_get_setup(c), x_->screen(), geometry->depth, attributes->visual);
  if (!format || !format->readable()) return std::nullopt;
  // The pixmap holds the border too; its origin is the border's outer corner.
  int border = geometry->border_width;
  Rect pixmapRect(at->dst_x - border, at->dst_y - border, geometry->width + 2 * border,
                  geometry->height + 2 * border);
  Rect wanted = rootFrame.standardized().intersection(pixmapRect);
  if (wanted.isEmpty()) return std::nullopt;

  xcb_pixmap_t pixmap = xcb_generate_id(c);
  // Fails unless the window is redirected, that is unless a compositing
  // manager keeps its contents off screen.
  if (xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, top, pixmap))) {
    std::free(error);
    return std::nullopt;
  }
  int x = static_cast<int>(wanted.origin.x - pixmapRect.origin.x);
  int y = static_cast<int>(wanted.origin.y - pixmapRect.origin.y);
  int w = static_cast<int>(wanted.size.width), h = static_cast<int>(wanted.size.height);
  std::optional<QImage> image = shm_.grab(pixmap, x, y, w, h, *format);
  if (!image) image = plainGrab(c, pixmap, x, y, w, h, *format);
  xcb_free_pixmap(c, pixmap);
  xcb_flush(c);
  return image;
}

GrabResult X11ScreenBackend::grabWindow(std::uint32_t windowId, bool /*shadow: X11 windows have none*/) {
  for (const WindowCandidate& w : windowsFrontToBack()) {
    if (w.id != windowId) continue;
    Rect primary = x_->primaryRootRect();
    Rect rootFrame = w.frame.offsetBy(primary.origin.x, primary.origin.y);
    if (auto image = composedWindow(windowId, rootFrame)) return GrabbedImage{std::move(*image), 1};
    return grabRoot(rootFrame, false, shm_);
  }
  return CaptureError::windowGone();
}

Point X11ScreenBackend::pointerLocation() {
  xcb_connection_t* c = x_->get();
  Freed<xcb_query_pointer_reply_t> reply{xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr)};
  if (!reply) return {};
  return x_->rootToGlobal(Point{double(reply->root_x), double(reply->root_y)}, x_->primaryRootRect());
}

bool X11ScreenBackend::probeGrab() {
  // The first probe readies the segment for a whole screen, so that the
  // first capture doesn't wait for the server to fault it in; a second on,
  // once the start is over: a whole screen written and read at the first
  // probe would hold the tray icon back.
  // Without an event loop on this thread the timer would never run, and its
  // object would never be freed.
  if (!prepared_ && shm_.available() && rootFormat_ && QAbstractEventDispatcher::instance() != nullptr) {
    prepared_ = true;
    QTimer::singleShot(std::chrono::seconds(1), &later_, [this] {
      shm_.prepare(x_->root(), x_->screen()->width_in_pixels, x_->screen()->height_in_pixels, *rootFormat_);
    });
  }
  // Only a refusal is about permission; a screen that can't be read says why
  // when a capture is tried.
  GrabResult probe = grabRoot(Rect(0, 0, 1, 1), false, shm_);
  auto* error = std::get_if<CaptureError>(&probe);
  return error == nullptr || error->kind != CaptureError::Kind::permissionMissing;
}

std::int32_t X11ScreenBackend::ownPid() const { return static_cast<std::int32_t>(::getpid()); }

bool X11ScreenBackend::composites() {
  xcb_connection_t* c = x_->get();
  std::string name = "_NET_WM_CM_S" + std::to_string(x_->screenNumber());
  Freed<xcb_get_selection_owner_reply_t> owner{
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x_->atom(name.c_str())), nullptr)};
  return owner && owner->owner != XCB_WINDOW_NONE;
}

std::optional<QImage> X11ScreenBackend::desktopPicture(const DisplayInfo& display) {
  // Desktops and setters such as feh, nitrogen or xsetroot publish the
  // background as a pixmap of the root's size.
  xcb_connection_t* c = x_->get();
  std::vector<std::uint32_t> pixmap = x_->cardinals(x_->root(), x_->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP);
  if (pixmap.empty() || pixmap.front() == XCB_NONE) return std::nullopt;
  Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap.front()), nullptr)};
  if (!geometry) return std::nullopt;
  Rect root = x_->globalToRoot(display.frame, x_->primaryRootRect());
  Rect wanted = root.intersection(Rect(0, 0, geometry->width, geometry->height));
  if (wanted.isEmpty()) return std::nullopt;
  // The pixmap is drawn for the root, in its format.
  if (!rootFormat_ || !rootFormat_->readable() || geometry->depth != rootFormat_->depth) return std::nullopt;
  return plainGrab(c, pixmap.front(), static_cast<int>(wanted.origin.x), static_cast<int>(wanted.origin.y),
                   static_cast<int>(wanted.size.width), static_cast<int>(wanted.size.height), *rootFormat_);
}

bool X11ScreenBackend::showsOnlyBackground(const std::vector<Rect>& areas) {
  xcb_connection_t* c = x_->get();
  // The requests go out together and the replies are read after: one wait
  // on the server. A compositing manager draws every change itself, later.
  xcb_atom_t manager = x_->atom("_NET_WM_CM_S0");
  auto owner = xcb_get_selection_owner(c, manager);
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, x_->root()), nullptr)};
  Freed<xcb_get_selection_owner_reply_t> ownerReply{xcb_get_selection_owner_reply(c, owner, nullptr)};
  if (!tree || !ownerReply || ownerReply->owner != XCB_NONE) return false;
  // Every window's contents are kept, and the server paints them back itself.
  if (keptContents_) return true;

  // The root's own background the server paints as soon as a window over
  // it goes; any other shown window over an area has to redraw it itself.
  // One gone meanwhile leaves it unsure.
  StackedWindows windows = shownChildren(*x_, *tree.p);
  if (!windows.whole) return false;
  for (const StackedWindow& window : windows.shown)
    for (const Rect& area : areas)
      if (window.frame.intersects(area)) return false;
  return true;
}

}  // namespace pictrove
