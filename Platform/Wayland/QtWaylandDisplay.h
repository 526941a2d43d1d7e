#pragma once
// Qt's own connection to the compositor, the one our windows live on.
#include <functional>

struct wl_display;

namespace pictrove::QtWaylandDisplay {

// None where Qt isn't on Wayland.
wl_display* get();
// Runs `then` on the GUI thread once the compositor has read everything sent
// on Qt's connection before (it answers a sync on that connection after
// them), outside Qt's handling of the connection's events; nothing waits
// for it. False, and `then` never runs, where Qt isn't on Wayland.
bool afterRoundTrip(std::function<void()> then);

}  // namespace pictrove::QtWaylandDisplay
