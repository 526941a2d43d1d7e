#pragma once
// Asks the window manager to give one of our windows the focus, as of the
// server time of the user's key press: a window opened by a global shortcut
// is then not taken for one stealing the focus.
#include <cstdint>

namespace pictrove::X11WindowActivation {

// `window` is an X window id; a time of 0 means the current time. False
// when there is no X server.
bool activate(std::uint32_t window, std::uint32_t time);

}  // namespace pictrove::X11WindowActivation
