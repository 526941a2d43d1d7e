#pragma once
// Part of the FrameSource (Platform/FrameSource.h) of Wayland desktops.
// Whether the session's PipeWire answers. A desktop shares its screen through
// PipeWire: with PipeWire gone, GNOME's portal never answers a share at all,
// so a recording would wait for good instead of saying why it can't start.
#include <optional>
#include <string>

namespace pictrove::PipeWireDaemon {

// The sentence why the screen can't be recorded when PipeWire doesn't answer;
// none when it does. Blocks while PipeWire loads its modules from disk: off
// the GUI thread.
std::optional<std::string> unreachable();

}  // namespace pictrove::PipeWireDaemon
