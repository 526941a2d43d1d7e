#pragma once
// Keeps one of our windows on every virtual desktop.
#include <cstdint>

namespace pictrove::X11WindowDesktops {

// `window` is an X window id, mapped or not. False when there is no X server.
bool showOnAll(std::uint32_t window);

}  // namespace pictrove::X11WindowDesktops
