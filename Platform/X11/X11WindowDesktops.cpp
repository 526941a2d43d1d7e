#include "Platform/X11/X11WindowDesktops.h"

#include <cstdlib>

#include "Platform/X11/X11Connection.h"

namespace pictrove::X11WindowDesktops {

bool showOnAll(std::uint32_t window) {
  auto x = X11Connection::open();
  if (!x) return false;
  xcb_connection_t* c = x->get();
  const std::uint32_t allDesktops = 0xFFFFFFFF;
  // Read by the window manager when the window maps…
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                      &allDesktops);
  // …and asked of it for a window already on screen.
  auto send = [&](xcb_atom_t type, std::uint32_t d0, std::uint32_t d1) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
  };
  send(x->atom("_NET_WM_DESKTOP"), allDesktops, 1);
  send(x->atom("_NET_WM_STATE"), 1 /* add */, x->atom("_NET_WM_STATE_STICKY"));
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return true;
}

}  // namespace pictrove::X11WindowDesktops
