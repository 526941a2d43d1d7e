#include "Platform/X11/X11PointerInput.h"

#include <cmath>
#include <cstdlib>

#include <xcb/xtest.h>

namespace pictrove {

namespace {
// The wheel turned towards the end of a page is button 5.
constexpr std::uint8_t wheelDown = 5;
}  // namespace

std::unique_ptr<X11PointerInput> X11PointerInput::connect() {
  auto x = X11Connection::open();
  if (!x) return nullptr;
  return std::unique_ptr<X11PointerInput>(new X11PointerInput(std::move(x)));
}

bool X11PointerInput::canPost() {
  xcb_connection_t* c = x_->get();
  if (xcb_connection_has_error(c)) return false;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
  return ext != nullptr && ext->present;
}

bool X11PointerInput::scrollDown(int notches) {
  if (!canPost()) return false;
  xcb_connection_t* c = x_->get();
  for (int i = 0; i < notches; ++i) {
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, wheelDown, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, wheelDown, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  // A round trip, so the events are in the server before the settle time starts.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return !xcb_connection_has_error(c);
}

void X11PointerInput::warp(Point screenPoint) {
  xcb_connection_t* c = x_->get();
  xcb_warp_pointer(c, XCB_NONE, x_->root(), 0, 0, 0, 0, static_cast<std::int16_t>(std::lround(screenPoint.x)),
                   static_cast<std::int16_t>(std::lround(screenPoint.y)));
  xcb_flush(c);
}

}  // namespace pictrove
