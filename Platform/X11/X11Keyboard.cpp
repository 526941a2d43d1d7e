/*
 * Tells which keys are held down and types Control+V into whichever window has the focus.
 * Modifiers are read from XKB, the other keys from the server's key bitmap, and the key presses
 * are made with XTEST. connect() fails without XKB, while a missing XTEST only turns posting off.
 * Each question is a fresh round trip, so nothing about the keyboard is cached.
 */
#include "Platform/X11/X11Keyboard.h"

#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include <xcb/xcb_keysyms.h>
// The XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include "Platform/X11/X11Connection.h"

namespace pictrove {

namespace {

constexpr std::uint32_t keysymControlL = 0xffe3;
constexpr std::uint32_t keysymV = 0x0076;

// The key codes that act as modifiers.
std::set<xcb_keycode_t> modifierKeys(xcb_connection_t* c) {
  std::set<xcb_keycode_t> keys;
  auto* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (reply == nullptr) return keys;
  xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
  int count = xcb_get_modifier_mapping_keycodes_length(reply);
  // The map has a fixed number of slots for each modifier, and unused ones hold 0.
  for (int i = 0; i < count; ++i)
    if (codes[i] != 0) keys.insert(codes[i]);
  free(reply);
  return keys;
}

std::array<std::uint8_t, 32> keysDown(xcb_connection_t* c) {
  // One bit for each of the 256 key codes. It stays all zero if the server doesn't answer, which
  // reads as no key down.
  std::array<std::uint8_t, 32> down{};
  if (auto* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
    for (int i = 0; i < 32; ++i) down[i] = reply->keys[i];
    free(reply);
  }
  return down;
}

// Key code 38 is bit 6 of byte 4.
bool isDown(const std::array<std::uint8_t, 32>& down, xcb_keycode_t key) { return (down[key / 8] >> (key % 8)) & 1; }

xcb_keycode_t keycode(xcb_connection_t* c, std::uint32_t keysym) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = symbols != nullptr ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
  xcb_keycode_t code = codes != nullptr ? codes[0] : 0;
  free(codes);
  xcb_key_symbols_free(symbols);
  return code;
}

void fake(xcb_connection_t* c, std::uint8_t type, xcb_keycode_t key) {
  // The time is a delay here, and XCB_CURRENT_TIME means none. The request is only queued;
  // postPaste() sees to it that it's sent.
  xcb_test_fake_input(c, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

}  // namespace

std::unique_ptr<X11Keyboard> X11Keyboard::connect() {
  auto x = X11Connection::open();
  if (!x) return nullptr;
  // The server refuses other XKB requests from a client that hasn't made this one.
  auto* reply = xcb_xkb_use_extension_reply(x->get(), xcb_xkb_use_extension(x->get(), 1, 0), nullptr);
  bool supported = reply != nullptr && reply->supported;
  free(reply);
  if (!supported) return nullptr;
  return std::unique_ptr<X11Keyboard>(new X11Keyboard(std::move(x)));
}

X11Keyboard::X11Keyboard(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {
  const xcb_query_extension_reply_t* test = xcb_get_extension_data(x_->get(), &xcb_test_id);
  hasTest_ = test != nullptr && test->present;
}

X11Keyboard::~X11Keyboard() = default;

HotkeyModifiers X11Keyboard::heldModifiers() {
  HotkeyModifiers held;
  auto* state = xcb_xkb_get_state_reply(x_->get(), xcb_xkb_get_state(x_->get(), XCB_XKB_ID_USE_CORE_KBD), nullptr);
  if (state == nullptr) return held;
  // Keys held down set the base modifiers; latched and locked ones are not held.
  std::uint8_t mods = state->baseMods;
  free(state);
  if (mods & XCB_MOD_MASK_CONTROL) held.insert(HotkeyModifiers::control());
  if (mods & XCB_MOD_MASK_1) held.insert(HotkeyModifiers::option());
  if (mods & XCB_MOD_MASK_SHIFT) held.insert(HotkeyModifiers::shift());
  if (mods & XCB_MOD_MASK_4) held.insert(HotkeyModifiers::command());
  return held;
}

bool X11Keyboard::otherKeyDown() {
  std::set<xcb_keycode_t> modifiers = modifierKeys(x_->get());
  std::array<std::uint8_t, 32> down = keysDown(x_->get());
  // X key codes start at 8.
  for (int key = 8; key < 256; ++key)
    if (isDown(down, xcb_keycode_t(key)) && !modifiers.count(xcb_keycode_t(key))) return true;
  return false;
}

bool X11Keyboard::canPostKeys() { return hasTest_; }

void X11Keyboard::postPaste() {
  if (!hasTest_) return;
  xcb_connection_t* c = x_->get();
  std::array<std::uint8_t, 32> down = keysDown(c);
  // Modifiers still held, say from the hot key that led here, would mix into the paste: with Shift
  // down the program would see Control+Shift+V. They are let go first and pressed again at the
  // end.
  std::vector<xcb_keycode_t> held;
  for (xcb_keycode_t key : modifierKeys(c))
    if (isDown(down, key)) held.push_back(key);
  for (xcb_keycode_t key : held) fake(c, XCB_KEY_RELEASE, key);
  xcb_keycode_t control = keycode(c, keysymControlL);
  xcb_keycode_t v = keycode(c, keysymV);
  // Without a key for both symbols nothing is typed, but the held modifiers are still put back
  // below.
  if (control != 0 && v != 0) {
    fake(c, XCB_KEY_PRESS, control);
    fake(c, XCB_KEY_PRESS, v);
    fake(c, XCB_KEY_RELEASE, v);
    fake(c, XCB_KEY_RELEASE, control);
  }
  for (xcb_keycode_t key : held) fake(c, XCB_KEY_PRESS, key);
  // Sends the queued requests and waits. The server handles a client's requests in order, so this
  // reply means that it has taken in all the key events above.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace pictrove
