// Clean capture on X11: the root's children, bottom to top, are described
// for the clean-capture rules; a display whose plan leaves some out is
// composed from the other windows' own contents (XComposite) over the root's
// background. Nothing on screen is hidden or moved.
#include <algorithm>
#include <cstdlib>
#include <set>

#include <QPainter>
#include <xcb/composite.h>

#include "Core/Capture/CleanCaptureFilter.h"
#include "Platform/X11/X11Cursor.h"
#include "Platform/X11/X11ScreenBackend.h"
#include "Platform/X11/X11StackedWindows.h"
#include "Platform/X11/XcbReply.h"

namespace pictrove {

namespace {

bool has(const std::vector<std::uint32_t>& list, std::uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The root's shown children, bottom to top.
std::vector<StackedWindow> stackedWindows(X11Connection& x) {
  xcb_connection_t* c = x.get();
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr)};
  if (!tree) return {};
  return shownChildren(x, *tree.p).shown;
}

// The client a window manager's frame holds (the window with WM_STATE), or
// the window itself.
xcb_window_t client(X11Connection& x, xcb_window_t window, int depth = 0) {
  xcb_connection_t* c = x.get();
  xcb_atom_t wmState = x.atom("WM_STATE");
  Freed<xcb_get_property_reply_t> state{
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, XCB_ATOM_ANY, 0, 0), nullptr)};
  if (state && state->type != XCB_NONE) return window;
  if (depth >= 2) return XCB_WINDOW_NONE;
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)};
  if (!tree) return XCB_WINDOW_NONE;
  const xcb_window_t* children = xcb_query_tree_children(tree.p);
  for (int i = 0, n = xcb_query_tree_children_length(tree.p); i < n; ++i)
    if (xcb_window_t found = client(x, children[i], depth + 1); found != XCB_WINDOW_NONE) return found;
  return depth == 0 ? window : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

void X11ScreenBackend::keepWindowContents(bool on) {
  xcb_connection_t* c = x_->get();
  if (on == keptContents_) return;
  if (!on) {
    xcb_composite_unredirect_subwindows(c, x_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
    keptContents_ = false;
    return;
  }
  // A compositing manager keeps them already.
  if (composites()) return;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_composite_id);
  if (ext == nullptr || !ext->present) return;
  Freed<xcb_composite_query_version_reply_t> version{
      xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr)};
  if (!version) return;
  // The server still draws every window on screen itself; it only keeps a
  // copy of each top-level window's pixels as well.
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_composite_redirect_subwindows_checked(c, x_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC));
  keptContents_ = error == nullptr;
  std::free(error);
}

std::optional<QImage> X11ScreenBackend::rootBackground(const Rect& rootRect) {
  // Under a compositing manager our window would show; it draws the
  // background from the published picture instead.
  if (composites()) return std::nullopt;
  xcb_connection_t* c = x_->get();
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_composite_id);
  if (ext == nullptr || !ext->present) return std::nullopt;
  xcb_window_t window = xcb_generate_id(c);
  // Background ParentRelative: the server paints the root's own background.
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x_->root(), static_cast<int16_t>(rootRect.origin.x),
                    static_cast<int16_t>(rootRect.origin.y), static_cast<uint16_t>(rootRect.size.width),
                    static_cast<uint16_t>(rootRect.size.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
  std::optional<QImage> out;
  // Kept off screen: redirected by us alone, drawn by nobody.
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_MANUAL));
  if (error == nullptr) {
    xcb_map_window(c, window);
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    out = composedWindow(window, rootRect);
  }
  std::free(error);
  xcb_destroy_window(c, window);
  xcb_flush(c);
  return out;
}

std::optional<QImage> X11ScreenBackend::composedDisplay(const Rect& rootRect, const std::vector<std::uint32_t>& excluded) {
  std::optional<QImage> background = rootBackground(rootRect);
  if (!background) {
    DisplayInfo display{0, x_->rootToGlobal(rootRect, x_->primaryRootRect()), 1};
    background = desktopPicture(display);
  }
  if (!background || background->width() != int(rootRect.size.width) ||
      background->height() != int(rootRect.size.height))
    return std::nullopt;
  QImage image = background->convertToFormat(QImage::Format_RGB32);
  QPainter painter(&image);
  for (const StackedWindow& window : stackedWindows(*x_)) {
    if (has(excluded, window.id)) continue;
    Rect part = window.frame.intersection(rootRect);
    if (part.isEmpty()) continue;
    // A window whose contents can't be read would be left out by mistake:
    // the display is then grabbed as it is instead.
    std::optional<QImage> pixels = composedWindow(window.id, part);
    if (!pixels) return std::nullopt;
    painter.drawImage(QPointF(part.origin.x - rootRect.origin.x, part.origin.y - rootRect.origin.y), *pixels);
  }
  painter.end();
  return image;
}

GrabResult X11ScreenBackend::grabCleanDisplay(const DisplayInfo& display, bool showCursor,
                                              const CleanCapturePreferences& clean, bool fullScreen) {
  // Our own windows are off screen before any grab; the rest stays unless
  // a switch is on.
  if (!clean.leavesSomethingOut()) return grabDisplay(display, showCursor);
  if (auto grab = composedGrab(display, showCursor, clean, fullScreen)) return std::move(*grab);
  return grabDisplay(display, showCursor);
}

std::optional<GrabResult> X11ScreenBackend::grabAroundOwnWindows(const DisplayInfo& display, bool showCursor,
                                                                 const CleanCapturePreferences& clean,
                                                                 bool fullScreen) {
  // Only a window whose contents the server keeps can be read where ours
  // cover it. A compositing manager keeps them too, but draws some (a tray
  // icon embedded in a panel) otherwise than they are kept.
  if (!keptContents_ || composites()) return std::nullopt;
  return composedGrab(display, showCursor, clean, fullScreen);
}

std::optional<GrabResult> X11ScreenBackend::composedGrab(const DisplayInfo& display, bool showCursor,
                                                         const CleanCapturePreferences& clean, bool fullScreen) {
  Rect primary = x_->primaryRootRect();
  std::optional<Rect> rootRect;
  for (const DisplayInfo& d : displays())
    if (d.id == display.id) rootRect = x_->globalToRoot(d.frame, primary);
  if (!rootRect) return CaptureError::noDisplay();

  xcb_atom_t wmPid = x_->atom("_NET_WM_PID");
  xcb_atom_t type = x_->atom("_NET_WM_WINDOW_TYPE");
  xcb_atom_t desktop = x_->atom("_NET_WM_WINDOW_TYPE_DESKTOP"), dock = x_->atom("_NET_WM_WINDOW_TYPE_DOCK");
  xcb_atom_t notification = x_->atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
  std::vector<ShareableWindowInfo> windows;
  for (const StackedWindow& w : stackedWindows(*x_)) {
    xcb_window_t inner = client(*x_, w.id);
    ShareableWindowInfo info;
    info.id = w.id;
    info.frame = x_->rootToQuartz(w.frame, primary);
    auto pid = x_->cardinals(inner, wmPid, XCB_ATOM_CARDINAL);
    info.ownerPID = pid.empty() ? -1 : static_cast<std::int32_t>(pid[0]);
    info.title = x_->title(inner);
    if (auto wmClass = x_->latin1Text(inner, XCB_ATOM_WM_CLASS)) {
      // "instance\0Class\0"
      auto first = wmClass->find('\0');
      std::string name = first == std::string::npos ? *wmClass : wmClass->substr(first + 1);
      if (auto end = name.find('\0'); end != std::string::npos) name.resize(end);
      info.bundleID = CleanCaptureFilter::bundleID(name);
    }
    auto types = x_->cardinals(inner, type, XCB_ATOM_ATOM);
    if (has(types, notification)) info.bundleID = std::string(CleanCaptureFilter::notificationCenterBundleID);
    if (has(types, desktop)) {
      info.layer = -2147483623;
    } else if (has(types, dock)) {
      // A panel, on whichever edge, stands where the menu bar's items do; the
      // filter keeps those that lie along no edge of the display.
      info.layer = CleanCaptureFilter::statusItemLayer;
    }
    windows.push_back(std::move(info));
  }
  CleanCaptureFilter::Plan plan = CleanCaptureFilter::plan(windows, clean, ownPid(),
                                                           x_->rootToQuartz(*rootRect, primary), fullScreen);
  // Only what lies on this display matters.
  std::vector<std::uint32_t> excluded;
  for (const ShareableWindowInfo& w : windows)
    if (has(plan.excluded, w.id) && w.frame.intersects(x_->rootToQuartz(*rootRect, primary))) excluded.push_back(w.id);
  if (excluded.empty()) return grabDisplay(display, showCursor);
  std::optional<QImage> image = composedDisplay(*rootRect, excluded);
  if (!image) return std::nullopt;
  if (showCursor)
    X11Cursor::draw(x_->get(), *image, static_cast<int>(rootRect->origin.x), static_cast<int>(rootRect->origin.y));
  return GrabbedImage{std::move(*image), 1};
}

}  // namespace pictrove
