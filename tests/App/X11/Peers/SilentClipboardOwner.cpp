// Another X client that takes the clipboard and never answers for it, as a
// program that hangs does: prints "owner" once it holds CLIPBOARD, then
// "asked TARGET" for every conversion asked of it, which it leaves
// unanswered, until someone else takes the clipboard or it is ended.
//
//   PictroveSilentClipboardOwner
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::string(name).size()), name), nullptr);
  xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

std::string nameOf(xcb_connection_t* c, xcb_atom_t a) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
  if (reply == nullptr) return "?";
  std::string name(xcb_get_atom_name_name(reply), std::size_t(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  return name;
}

}  // namespace

int main() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return std::fprintf(stderr, "no X server\n"), 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
  // The selection is taken with a server time, which an empty append gives.
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
  xcb_flush(c);
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
    if (stamped) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
    std::free(event);
    if (stamped) break;
  }
  xcb_set_selection_owner(c, window, clipboard, time);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
  const bool holds = owner != nullptr && owner->owner == window;
  std::free(owner);
  if (!holds) return std::fprintf(stderr, "didn't get the clipboard\n"), 1;
  std::puts("owner");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_REQUEST) {
      auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
      std::printf("asked %s\n", nameOf(c, request->target).c_str());
      std::fflush(stdout);
    }
    std::free(event);
    if (type == XCB_SELECTION_CLEAR) break;
  }
  std::puts("lost");
  xcb_disconnect(c);
  return 0;
}
