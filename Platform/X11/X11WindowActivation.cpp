/*
 * Asks for the focus twice over a short-lived connection: through the window manager, then
 * directly from the server.
 */
#include "Platform/X11/X11WindowActivation.h"

#include <cstdlib>

#include "Platform/X11/X11Connection.h"

namespace pictrove::X11WindowActivation {

bool activate(std::uint32_t window, std::uint32_t time) {
  auto x = X11Connection::open();
  if (!x) return false;
  xcb_connection_t* c = x->get();
  // By the EWMH convention a stored user time of 0 asks for no focus on mapping, so 0 is never
  // written.
  if (time != 0) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                        &time);
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = x->atom("_NET_ACTIVE_WINDOW");
  message.data.data32[0] = 1;  // from an application
  message.data.data32[1] = time;
  message.data.data32[2] = XCB_NONE;
  xcb_send_event(c, 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, time == 0 ? XCB_CURRENT_TIME : time);
  // The reply comes only after the server has handled the requests above, so they are done before
  // the connection goes; true doesn't mean the focus moved.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return true;
}

}  // namespace pictrove::X11WindowActivation
