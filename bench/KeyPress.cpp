// Presses the full-screen shortcut for bench/app-capture.sh through XTest,
// timed from the moment its key goes down: a person holds Ctrl and Shift
// before pressing 3, and starting a program to type them is nothing the
// application can answer. Runs as long as its input is open, as Pictrove
// and the floor do, so that no process start falls on a capture.
//
//   pictrove-key-press     per line on stdin: holds Ctrl and Shift, waits for
//                          the server to have them, presses and releases 3 and
//                          lets go of the modifiers; answers the time the 3
//                          went down, in µs since the epoch (bash's
//                          EPOCHREALTIME)
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

int fail(const char* why) {
  std::fprintf(stderr, "pictrove-key-press: %s\n", why);
  return 1;
}

xcb_keycode_t keycodeOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
  xcb_keycode_t code = codes != nullptr ? codes[0] : XCB_NO_SYMBOL;
  std::free(codes);
  return code;
}

long long realtimeMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) return fail("usage: pictrove-key-press (one line on stdin per press)");
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return fail("no X server");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  const xcb_keycode_t control = keycodeOf(symbols, 0xffe3), shift = keycodeOf(symbols, 0xffe1),
                      three = keycodeOf(symbols, '3');
  xcb_key_symbols_free(symbols);
  if (control == XCB_NO_SYMBOL || shift == XCB_NO_SYMBOL || three == XCB_NO_SYMBOL)
    return fail("no key for Control_L, Shift_L or 3");

  auto send = [&](std::uint8_t type, xcb_keycode_t key) {
    xcb_test_fake_input(c, type, key, XCB_CURRENT_TIME, root, 0, 0, 0);
  };
  // A reply means the server has handled every request before it.
  auto sync = [&] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };

  for (std::string line; std::getline(std::cin, line);) {
    send(XCB_KEY_PRESS, control);
    send(XCB_KEY_PRESS, shift);
    sync();
    // Held a moment, as by a hand: whatever the modifiers wake is over
    // before the key.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const long long down = realtimeMicroseconds();
    send(XCB_KEY_PRESS, three);
    xcb_flush(c);
    send(XCB_KEY_RELEASE, three);
    send(XCB_KEY_RELEASE, shift);
    send(XCB_KEY_RELEASE, control);
    sync();
    if (xcb_connection_has_error(c)) return fail("the X server went away");
    std::printf("%lld\n", down);
    std::fflush(stdout);
  }
  xcb_disconnect(c);
  return 0;
}
