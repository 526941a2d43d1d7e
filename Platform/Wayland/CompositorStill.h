#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// A still straight from the compositor, where it has a way of its own to
// hand one over (screencopy on wlroots desktops), with no portal, helper
// program or PNG file in between.
#include <functional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include <QImage>

#include "Platform/Wayland/OutputLayout.h"

namespace pictrove::CompositorStill {

// The compositor has no such way: its stills come from the portal.
struct NotOffered {};
// The still, or the sentence why the copy failed where the compositor
// offers it.
using Result = std::variant<QImage, NotOffered, std::string>;
// One still of the whole `layout` (Qt's outputs), without the pointer.
// Blocks: off the GUI thread.
using Take = std::function<Result(const std::vector<Output>& layout, std::stop_token stop)>;

}  // namespace pictrove::CompositorStill
