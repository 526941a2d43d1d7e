// Runs against Xvfb servers of its own (so that it may change their
// modifier map or end them) and presses keys with xdotool; labelled x11.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Platform/X11/X11HotkeyBackend.h"
#include "tests/Platform/X11EventLoop.h"
#include "tests/Platform/PrivateXServer.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;

using x11test::ensureApplication;
using x11test::processEventsUntil;

const Hotkey ctrlShift4 = *Hotkey::parsing("ctrl+shift+4");
const Hotkey ctrlShift5 = *Hotkey::parsing("ctrl+shift+5");

// A private server, the backend on it, and the ids its presses reached.
struct Session {
  x11test::PrivateXServer server{"320x240x24"};
  std::unique_ptr<X11HotkeyBackend> backend;
  std::vector<std::uint32_t> pressed;

  Session() {
    ensureApplication();
    if (!server.ok()) return;
    x11test::DisplayScope scope(server.display());
    backend = X11HotkeyBackend::connect();
    if (backend) backend->setHandler([this](std::uint32_t id) { pressed.push_back(id); });
  }

  // xdotool on this server; waits for it to end.
  void xdotool(const std::vector<std::string>& words) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (std::string_view(*entry).substr(0, 8) != "DISPLAY=") environment.emplace_back(*entry);
    environment.push_back("DISPLAY=" + server.display());
    ProgramOptions options;
    options.environment = environment;
    ProgramRun run = runProgram("/usr/bin/xdotool", words, options);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  bool pressReaches(const char* keys, std::uint32_t id) {
    pressed.clear();
    xdotool({"key", keys});
    return processEventsUntil([&] { return !pressed.empty(); }, 3000ms) && pressed == std::vector{id};
  }

  // Whether another client may grab the combination with `modifiers`: it
  // can't while this backend holds it.
  bool othersCanGrab(std::uint8_t keycode, std::uint16_t modifiers) {
    x11test::DisplayScope scope(server.display());
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    xcb_disconnect(c);
    return error == nullptr;
  }
};

constexpr std::uint8_t keycodeOf4 = 13;  // Xvfb's default keyboard
constexpr std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

TEST(X11HotkeyBackend, IdsSharingACombinationKeepItUntilTheLastGoes) {
  Session s;
  ASSERT_TRUE(s.backend) << "no Xvfb";
  EXPECT_TRUE(s.backend->add(ctrlShift4, 1).ok());
  EXPECT_TRUE(s.backend->add(ctrlShift4, 2).ok());
  EXPECT_TRUE(s.backend->add(ctrlShift5, 3).ok());
  EXPECT_TRUE(s.pressReaches("ctrl+shift+4", 2)) << "the id added last";
  s.backend->remove(2);
  EXPECT_TRUE(s.pressReaches("ctrl+shift+4", 1));
  EXPECT_FALSE(s.othersCanGrab(keycodeOf4, ctrlShift));
  s.backend->remove(1);
  EXPECT_TRUE(s.othersCanGrab(keycodeOf4, ctrlShift)) << "the last removal lets go";
  EXPECT_TRUE(s.pressReaches("ctrl+shift+5", 3));
}

// The desktops' screenshot keys, which the Shortcuts tab offers: Print on
// its own and with Shift or Alt.
TEST(X11HotkeyBackend, ThePrintKeysReachTheirShortcuts) {
  Session s;
  ASSERT_TRUE(s.backend) << "no Xvfb";
  const std::uint32_t print = HotkeyKey::named("print")->code;
  EXPECT_TRUE(s.backend->add(Hotkey{print, HotkeyModifiers::none()}, 1).ok());
  EXPECT_TRUE(s.backend->add(Hotkey{print, HotkeyModifiers::shift()}, 2).ok());
  EXPECT_TRUE(s.backend->add(Hotkey{print, HotkeyModifiers::option()}, 3).ok());
  EXPECT_TRUE(s.pressReaches("Print", 1));
  EXPECT_TRUE(s.pressReaches("shift+Print", 2));
  EXPECT_TRUE(s.pressReaches("alt+Print", 3));
}

TEST(X11HotkeyBackend, NumLockIsTheModifierTheMapGivesIt) {
  Session s;
  ASSERT_TRUE(s.backend) << "no Xvfb";
  // Num Lock moves from Mod2 to Mod3, as some keyboard maps have it.
  {
    x11test::DisplayScope scope(s.server.display());
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    ASSERT_NE(map, nullptr);
    const int per = map->keycodes_per_modifier;
    std::vector<xcb_keycode_t> codes(xcb_get_modifier_mapping_keycodes(map),
                                     xcb_get_modifier_mapping_keycodes(map) + 8 * per);
    std::free(map);
    const int mod2 = 4, mod3 = 5;  // Shift, Lock, Control, Mod1, Mod2, Mod3 …
    for (int k = 0; k < per; ++k) std::swap(codes[mod2 * per + k], codes[mod3 * per + k]);
    auto* set = xcb_set_modifier_mapping_reply(
        c, xcb_set_modifier_mapping(c, static_cast<std::uint8_t>(per), codes.data()), nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->status, XCB_MAPPING_STATUS_SUCCESS);
    std::free(set);
    xcb_disconnect(c);
  }
  ASSERT_TRUE(s.backend->add(ctrlShift4, 7).ok());
  EXPECT_FALSE(s.othersCanGrab(keycodeOf4, ctrlShift | XCB_MOD_MASK_3));
  EXPECT_FALSE(s.othersCanGrab(keycodeOf4, ctrlShift | XCB_MOD_MASK_3 | XCB_MOD_MASK_LOCK));
  EXPECT_TRUE(s.othersCanGrab(keycodeOf4, ctrlShift | XCB_MOD_MASK_2)) << "Mod2 is no lock key now";
  s.xdotool({"key", "Num_Lock"});
  EXPECT_TRUE(s.pressReaches("ctrl+shift+4", 7)) << "a press with Num Lock on";
}

TEST(X11HotkeyBackend, APressThatArrivesDuringARegistrationIsNotKeptWaiting) {
  Session s;
  ASSERT_TRUE(s.backend) << "no Xvfb";
  ASSERT_TRUE(s.backend->add(ctrlShift4, 1).ok());
  // The press reaches our socket while no event loop runs; the next
  // registration's round trips read it into the connection's queue.
  s.xdotool({"key", "ctrl+shift+4"});
  auto* notifier = s.backend->findChild<QSocketNotifier*>();
  ASSERT_NE(notifier, nullptr);
  pollfd socket{static_cast<int>(notifier->socket()), POLLIN, 0};
  ASSERT_EQ(::poll(&socket, 1, 3000), 1);
  ASSERT_TRUE(s.backend->add(ctrlShift5, 2).ok());
  EXPECT_TRUE(processEventsUntil([&] { return !s.pressed.empty(); }, 2000ms));
  EXPECT_EQ(s.pressed, std::vector<std::uint32_t>{1});
}

TEST(X11HotkeyBackend, ALostServerStopsTheListening) {
  Session s;
  ASSERT_TRUE(s.backend) << "no Xvfb";
  ASSERT_TRUE(s.backend->add(ctrlShift4, 1).ok());
  auto* notifier = s.backend->findChild<QSocketNotifier*>();
  ASSERT_NE(notifier, nullptr);
  s.server.stop();
  // A notifier left on a closed connection fires without end.
  EXPECT_TRUE(processEventsUntil([&] { return !notifier->isEnabled(); }, 3000ms));
  EXPECT_FALSE(s.backend->add(ctrlShift5, 2).ok());
}

}  // namespace
}  // namespace pictrove
