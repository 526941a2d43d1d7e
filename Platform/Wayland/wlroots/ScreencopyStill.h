#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// Stills straight from compositors that offer the screencopy protocol (sway
// and the other wlroots desktops): each output's picture copied into shared
// memory of ours, with no portal, helper program or PNG file in between.
// Other desktops answer NotOffered, and their stills come from the portal.
#include <QImage>
#include <chrono>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Wayland/OutputLayout.h"

namespace pictrove::ScreencopyStill {

struct NotOffered {};

// One still of the whole `layout` (Qt's outputs), without the pointer, on a
// connection of its own to the compositor of WAYLAND_DISPLAY. The sentence
// why when the compositor offers the protocol but the copy failed, or
// didn't come within `patience`. Blocks: off the GUI thread.
std::variant<QImage, NotOffered, std::string> take(const std::vector<Output>& layout, std::stop_token stop,
                                                   std::chrono::milliseconds patience = std::chrono::seconds(3));

}  // namespace pictrove::ScreencopyStill
