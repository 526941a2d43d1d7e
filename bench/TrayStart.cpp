// What bench/tray-start.sh needs from this side of the X server: a system
// tray of its own, so that the moment an icon is shown is seen, not polled.
//
//   pictrove-tray-start-bench RUNS REST-SECONDS NAME HOME PROGRAM [NAME HOME PROGRAM...]
//
// Owns the tray selection of screen 0 and starts each PROGRAM in turn,
// interleaved, RUNS times, with HOME as its home and the XDG folders in it
// (config, data, cache, state, run). Per start it prints one line:
//
//   NAME dock-µs shown-µs rss-kB anon-kB file-kB
//
// dock: from just before the process is started until it asks the tray to
// dock its icon; shown: until the X server reports the first drawing into
// the icon once docked; then, REST-SECONDS later, the process's resident
// memory, all of it and its anonymous and file-backed parts. Each process
// is ended (its whole group) before the next starts.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long micros(Clock::time_point from, Clock::time_point to) {
  return long(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

class Tray {
 public:
  Tray() : c_(xcb_connect(nullptr, nullptr)) {}
  ~Tray() { xcb_disconnect(c_); }

  bool claim() {
    if (xcb_connection_has_error(c_) != 0) return false;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    if (damage == nullptr || !damage->present) return false;
    damageEvent_ = damage->first_event;
    xcb_discard_reply(c_, xcb_damage_query_version(c_, 1, 1).sequence);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    selection_ = atom("_NET_SYSTEM_TRAY_S0");
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    xembed_ = atom("_XEMBED");
    owner_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, owner_, screen_->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c_, owner_, selection_, XCB_CURRENT_TIME);
    auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr);
    bool ours = reply != nullptr && reply->owner == owner_;
    std::free(reply);
    if (!ours) return false;
    // Clients started before the tray wait for this; ours start after it,
    // but Qt listens for it either way.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen_->root;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection_;
    manager.data.data32[2] = owner_;
    xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    xcb_flush(c_);
    return true;
  }

  // What the last process left queued (its icon's last drawings).
  void drain() {
    xcb_flush(c_);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) std::free(event);
  }

  // Waits up to `limit` for a dock request; then embeds the icon and waits
  // for its first drawing. Times are from `start`.
  bool watch(Clock::time_point start, std::chrono::seconds limit, long& dockUs, long& shownUs) {
    const auto deadline = Clock::now() + limit;
    xcb_window_t icon = 0;
    xcb_window_t holder = 0;
    bool shown = false;
    while (!shown) {
      xcb_generic_event_t* event = next(deadline);
      if (event == nullptr) break;
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_CLIENT_MESSAGE && icon == 0) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == opcode_ && message->data.data32[1] == 0) {
          dockUs = micros(start, Clock::now());
          icon = message->data.data32[2];
          holder = embed(icon);
        }
      } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY && icon != 0) {
        shownUs = micros(start, Clock::now());
        shown = true;
      }
      std::free(event);
    }
    if (holder != 0) {
      xcb_destroy_window(c_, holder);
      xcb_flush(c_);
    }
    return shown;
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t value = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
  }

  // As a panel's tray does: into a window of the tray's, told so, mapped.
  xcb_window_t embed(xcb_window_t icon) {
    xcb_window_t holder = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, holder, screen_->root, 0, 0, 24, 24, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    xcb_map_window(c_, holder);
    xcb_damage_damage_t damage = xcb_generate_id(c_);
    xcb_damage_create(c_, damage, icon, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_reparent_window(c_, icon, holder, 0, 0);
    const uint32_t size[] = {24, 24};
    xcb_configure_window(c_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_client_message_event_t notify{};
    notify.response_type = XCB_CLIENT_MESSAGE;
    notify.format = 32;
    notify.window = icon;
    notify.type = xembed_;
    notify.data.data32[0] = XCB_CURRENT_TIME;
    notify.data.data32[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
    notify.data.data32[3] = holder;
    notify.data.data32[4] = 0;
    xcb_send_event(c_, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_map_window(c_, icon);
    xcb_flush(c_);
    return holder;
  }

  xcb_generic_event_t* next(Clock::time_point deadline) {
    while (true) {
      if (xcb_generic_event_t* event = xcb_poll_for_event(c_)) return event;
      if (xcb_connection_has_error(c_) != 0) return nullptr;
      const long left = micros(Clock::now(), deadline) / 1000;
      if (left <= 0) return nullptr;
      pollfd wait{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&wait, 1, int(left));
    }
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t owner_ = 0;
  xcb_atom_t selection_ = 0, opcode_ = 0, xembed_ = 0;
  uint8_t damageEvent_ = 0;
};

// This process's environment, with the home and XDG folders in `home`.
std::vector<std::string> environmentIn(const std::string& home) {
  static const char* const replaced[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                         "XDG_STATE_HOME=", "XDG_RUNTIME_DIR="};
  std::vector<std::string> out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool ours = false;
    for (const char* prefix : replaced) ours = ours || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
    if (!ours) out.emplace_back(*entry);
  }
  out.push_back("HOME=" + home);
  out.push_back("XDG_CONFIG_HOME=" + home + "/.config");
  out.push_back("XDG_DATA_HOME=" + home + "/.local/share");
  out.push_back("XDG_CACHE_HOME=" + home + "/.cache");
  out.push_back("XDG_STATE_HOME=" + home + "/.local/state");
  out.push_back("XDG_RUNTIME_DIR=" + home + "/run");
  return out;
}

std::map<std::string, long> memory(pid_t pid) {
  std::map<std::string, long> kb;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  std::string unit;
  while (status >> key) {
    if (key == "VmRSS:" || key == "RssAnon:" || key == "RssFile:") {
      status >> value >> unit;
      kb[key] = value;
    } else {
      status.ignore(1 << 20, '\n');
    }
  }
  return kb;
}

// SIGTERM to the group, then SIGKILL if it lingers.
void end(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      kill(-pid, SIGKILL);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: %s RUNS REST-SECONDS NAME HOME PROGRAM [NAME HOME PROGRAM...]\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const int rest = std::atoi(argv[2]);
  Tray tray;
  if (!tray.claim()) {
    std::fprintf(stderr, "No X server with DAMAGE, or another tray owns the selection.\n");
    return 1;
  }
  for (int run = 0; run < runs; ++run) {
    for (int at = 3; at + 2 < argc; at += 3) {
      const char* name = argv[at];
      std::vector<std::string> variables = environmentIn(argv[at + 1]);
      std::vector<char*> environment;
      for (std::string& variable : variables) environment.push_back(variable.data());
      environment.push_back(nullptr);
      char* program[] = {argv[at + 2], nullptr};
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
      pid_t pid = 0;
      tray.drain();
      const auto start = Clock::now();
      if (posix_spawn(&pid, program[0], nullptr, &attributes, program, environment.data()) != 0) {
        std::fprintf(stderr, "Could not start %s.\n", program[0]);
        return 1;
      }
      posix_spawnattr_destroy(&attributes);
      long dock = -1, shown = -1;
      if (!tray.watch(start, std::chrono::seconds(20), dock, shown)) {
        std::fprintf(stderr, "%s showed no tray icon.\n", name);
        end(pid);
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::seconds(rest));
      auto kb = memory(pid);
      std::printf("%s %ld %ld %ld %ld %ld\n", name, dock, shown, kb["VmRSS:"], kb["RssAnon:"], kb["RssFile:"]);
      std::fflush(stdout);
      end(pid);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  return 0;
}
