// Another X client that holds a key combination before Pictrove asks for it:
// grabs it on the root window, prints "grabbed" (or "taken" and exits 1 when
// someone holds it already), then prints "pressed" for every press it gets
// until it is ended.
//
//   PictroveKeyGrabber ctrl+alt+m
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ctrl+alt+m\n", argv[0]);
    return 2;
  }
  std::uint16_t modifiers = 0;
  std::string key;
  std::string combination = argv[1];
  std::size_t start = 0;
  while (true) {
    std::size_t plus = combination.find('+', start);
    std::string word = combination.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (plus == std::string::npos) {
      key = word;
      break;
    }
    if (word == "ctrl") modifiers |= XCB_MOD_MASK_CONTROL;
    else if (word == "shift") modifiers |= XCB_MOD_MASK_SHIFT;
    else if (word == "alt") modifiers |= XCB_MOD_MASK_1;
    else if (word == "super") modifiers |= XCB_MOD_MASK_4;
    else return std::fprintf(stderr, "unknown modifier %s\n", word.c_str()), 2;
    start = plus + 1;
  }
  // Letters and digits are their own keysyms.
  if (key.size() != 1) return std::fprintf(stderr, "one letter or digit, not %s\n", key.c_str()), 2;

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return std::fprintf(stderr, "no X server\n"), 2;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, static_cast<xcb_keysym_t>(key[0]));
  if (codes == nullptr || codes[0] == XCB_NO_SYMBOL) return std::fprintf(stderr, "no key for %s\n", key.c_str()), 2;
  xcb_keycode_t code = codes[0];
  std::free(codes);
  xcb_key_symbols_free(symbols);

  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_grab_key_checked(c, 1, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  if (error != nullptr) {
    std::puts("taken");
    return 1;
  }
  std::puts("grabbed");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
      std::puts("pressed");
      std::fflush(stdout);
    }
    std::free(event);
  }
  return 0;
}
