#pragma once
// Plain coloured windows on a connection of the test's own, for the
// real-display tests of the X11 backends.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

namespace pictrove::x11test {

// Xvfb resets when its last client leaves and refuses connections while it
// does; a connection held for the whole run keeps it up between tests.
inline const bool serverHeld = [] {
  static xcb_connection_t* held = xcb_connect(nullptr, nullptr);
  return xcb_connection_has_error(held) == 0;
}();

class TestWindows {
 public:
  TestWindows() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_) == 0) screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~TestWindows() {
    if (stacking_ != XCB_ATOM_NONE) xcb_delete_property(c_, root(), stacking_);
    xcb_disconnect(c_);
  }
  TestWindows(const TestWindows&) = delete;
  TestWindows& operator=(const TestWindows&) = delete;

  bool ok() const { return screen_ != nullptr; }
  xcb_connection_t* get() const { return c_; }
  xcb_window_t root() const { return screen_->root; }

  // A mapped, unmanaged window filled with `rgb`, above those made before.
  xcb_window_t add(int x, int y, int w, int h, std::uint32_t rgb) {
    if (!ok()) return XCB_WINDOW_NONE;
    xcb_window_t window = xcb_generate_id(c_);
    const std::uint32_t values[] = {rgb, 1};  // background pixel, override-redirect
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root(), static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, window);
    windows_.push_back(window);
    return window;
  }

  // A mapped, unmanaged window without a background, which this connection
  // fills with `rgb` once and never draws again: a part of it that is
  // uncovered shows what lay there before, unless the server kept its
  // contents.
  xcb_window_t addDrawnOnce(int x, int y, int w, int h, std::uint32_t rgb) {
    if (!ok()) return XCB_WINDOW_NONE;
    xcb_window_t window = xcb_generate_id(c_);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};  // no background, override-redirect
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root(), static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, window);
    xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, window, XCB_GC_FOREGROUND, &rgb);
    const xcb_rectangle_t all{0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    xcb_poly_fill_rectangle(c_, window, gc, 1, &all);
    xcb_free_gc(c_, gc);
    windows_.push_back(window);
    return window;
  }

  // Lists the windows as a window manager would, bottom first.
  void publishStacking() {
    if (!ok()) return;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 25, "_NET_CLIENT_LIST_STACKING"), nullptr);
    if (atom == nullptr) return;
    stacking_ = atom->atom;
    std::free(atom);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root(), stacking_, XCB_ATOM_WINDOW, 32,
                        static_cast<uint32_t>(windows_.size()), windows_.data());
  }

  // Waits until the server has done everything asked so far.
  void sync() {
    if (ok()) std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

 private:
  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
  std::vector<xcb_window_t> windows_;
  xcb_atom_t stacking_ = XCB_ATOM_NONE;
};

}  // namespace pictrove::x11test
