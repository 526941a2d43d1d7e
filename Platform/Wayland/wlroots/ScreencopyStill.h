#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// The compositor's still (CompositorStill) where it offers the screencopy
// protocol (sway and the other wlroots desktops): each output's picture
// copied into shared memory of ours. Other desktops answer NotOffered.
#include <chrono>

#include "Platform/Wayland/CompositorStill.h"

namespace pictrove::ScreencopyStill {

// One still of the whole `layout` (Qt's outputs), without the pointer, on a
// connection of its own to the compositor of WAYLAND_DISPLAY. The sentence
// why when the compositor offers the protocol but the copy failed, or
// didn't come within `patience`. Blocks: off the GUI thread.
CompositorStill::Result take(const std::vector<Output>& layout, std::stop_token stop,
                             std::chrono::milliseconds patience = std::chrono::seconds(3));

}  // namespace pictrove::ScreencopyStill
