/*
 * Tests PipeWire by making a loop and a context of its own, connecting once and taking it all down
 * again.
 */
#include "Platform/Wayland/PipeWire/PipeWireDaemon.h"

#include <mutex>

#include <pipewire/pipewire.h>

namespace pictrove::PipeWireDaemon {

std::optional<std::string> unreachable() {
  static std::once_flag initialised;
  // Threads may ask at the same time; the library is set up by the first while the others wait.
  std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
  std::optional<std::string> why;
  pw_loop* loop = pw_loop_new(nullptr);
  pw_context* context = loop != nullptr ? pw_context_new(loop, nullptr, 0) : nullptr;
  if (context == nullptr) {
    why = "PipeWire couldn't be set up, so Pictrove can't record the screen.";
  } else if (pw_core* core = pw_context_connect(context, nullptr, 0)) {
    pw_core_disconnect(core);
  } else {
    why = "PipeWire isn't running, so the desktop can't share the screen for recording. Start it with systemctl "
          "--user start pipewire, or log out and in again.";
  }
  // The context uses the loop, so it goes first.
  if (context != nullptr) pw_context_destroy(context);
  if (loop != nullptr) pw_loop_destroy(loop);
  return why;
}

}  // namespace pictrove::PipeWireDaemon
