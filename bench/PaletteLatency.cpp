// What bench/palette-latency.sh needs from this side of the X server:
//
//   pictrove-palette-bench defaults FILE SAVE-FOLDER N   settings with N destinations
//   pictrove-palette-bench titles N                      every palette title, one a line
//   pictrove-palette-bench measure WINDOW LIST-TOP TEXT  per key: press to list redrawn
//
// `measure` types TEXT (lower-case letters and spaces) into the focused
// window with XTest, one key at a time, and times each press until the X
// server reports damage to WINDOW at or below LIST-TOP (its list, not its
// text field). Between keys it waits for the window to go quiet. Prints one
// time in milliseconds a line; "none" for a key that redrew no list.
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Base/Json.h"
#include "Core/Settings/CapturePreferences.h"

namespace {

using namespace pictrove;
using Clock = std::chrono::steady_clock;

std::vector<AgentDestination> destinations(int count) {
  std::vector<AgentDestination> out;
  for (int i = 1; i <= count; ++i)
    out.push_back(AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard, "Agent " + std::to_string(i)));
  return out;
}

int writeDefaults(const char* file, const char* saveFolder, int count) {
  CapturePreferences p;
  p.hasCompletedOnboarding = true;
  p.saveFolderPath = saveFolder;
  p.agent.destinations = destinations(count);
  Json record = Json::object();
  record["preferences.v1"] = p.toJson();
  std::ofstream(file) << json::dump(record);
  return 0;
}

// The rows the palette can list: every listed catalogue row, the Send to
// Agent row once per destination.
int printTitles(int count) {
  for (const AppAction& row : ActionCatalog::all()) {
    if (!row.listed) continue;
    if (row.expansion != ActionExpansion::destinations) {
      std::cout << row.title << '\n';
      continue;
    }
    for (const AgentDestination& d : destinations(count)) std::cout << "Send to Agent: " << d.name << '\n';
  }
  return 0;
}

class Server {
 public:
  Server() : c_(xcb_connect(nullptr, nullptr)) {}
  ~Server() {
    if (symbols_ != nullptr) xcb_key_symbols_free(symbols_);
    xcb_disconnect(c_);
  }
  bool ok() const { return xcb_connection_has_error(c_) == 0; }

  bool watch(xcb_window_t window) {
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    if (damage == nullptr || !damage->present) return false;
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    xcb_damage_damage_t id = xcb_generate_id(c_);
    xcb_generic_error_t* error = xcb_request_check(
        c_, xcb_damage_create_checked(c_, id, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES));
    free(error);
    symbols_ = xcb_key_symbols_alloc(c_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    return error == nullptr;
  }

  // The first damage at or below `listTop` before `limit`; draining all else.
  std::optional<Clock::time_point> nextListDamage(int listTop, Clock::time_point limit) {
    while (true) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        bool list = false;
        if ((event->response_type & 0x7f) == damageEvent_) {
          auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
          list = notify->area.y + notify->area.height > listTop;
          if (verbose_)
            std::fprintf(stderr, "damage %d,%d %dx%d\n", notify->area.x, notify->area.y, notify->area.width,
                         notify->area.height);
        }
        free(event);
        if (list) return Clock::now();
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left, 5)));
    }
  }

  // Waits until no damage arrives for `quiet`.
  void settle(std::chrono::milliseconds quiet) {
    while (nextListDamage(-1, Clock::now() + quiet)) {
    }
  }

  void type(char letter) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, static_cast<xcb_keysym_t>(letter));
    if (codes == nullptr) return;
    xcb_keycode_t code = codes[0];
    free(codes);
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_;
  xcb_key_symbols_t* symbols_ = nullptr;
  xcb_window_t root_ = 0;
  std::uint8_t damageEvent_ = 0;
  // PALETTE_BENCH_VERBOSE=1 lists every damaged rectangle, to find a window's LIST-TOP.
  bool verbose_ = std::getenv("PALETTE_BENCH_VERBOSE") != nullptr;
};

int measure(xcb_window_t window, int listTop, const std::string& text) {
  Server server;
  if (!server.ok() || !server.watch(window)) return std::fprintf(stderr, "no X server with DAMAGE\n"), 1;
  using namespace std::chrono_literals;
  server.settle(300ms);
  for (char letter : text) {
    Clock::time_point start = Clock::now();
    server.type(letter);
    std::optional<Clock::time_point> drawn = server.nextListDamage(listTop, start + 1s);
    if (drawn) std::printf("%.3f\n", std::chrono::duration<double, std::milli>(*drawn - start).count());
    else std::printf("none\n");
    std::fflush(stdout);
    server.settle(150ms);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "defaults" && argc == 5) return writeDefaults(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "titles" && argc == 3) return printTitles(std::atoi(argv[2]));
  if (mode == "measure" && argc == 5)
    return measure(static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), argv[4]);
  std::fprintf(stderr, "usage: %s defaults FILE SAVE-FOLDER N | titles N | measure WINDOW LIST-TOP TEXT\n", argv[0]);
  return 2;
}
