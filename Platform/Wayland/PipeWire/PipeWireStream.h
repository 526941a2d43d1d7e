#pragma once
// Part of the FrameSource (Platform/FrameSource.h) of Wayland desktops.
// The pictures of one screen share, read from PipeWire on a loop thread of
// its own (pw_thread_loop): each picture is cut and converted as it comes,
// and the latest is handed on at the recording's rate, again and again
// while the desktop sends none, since Mutter sends a picture only when the
// screen changes. The sink and the stop are called on that thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <QRect>

#include "Platform/FrameSource.h"
#include "Platform/Wayland/OutputLayout.h"

namespace pictrove {

class PipeWireStream {
 public:
  // Why a recording ended when PipeWire went away under it, and what brings it back.
  static constexpr std::string_view pipeWireStopped =
      "PipeWire, which brings the screen to Pictrove, stopped. Start it again with systemctl --user start "
      "pipewire, or log out and back in, then record again.";

  struct Setup {
    int fd = -1;  // the portal's PipeWire remote; taken over, closed here
    std::uint32_t node = 0;
    Output output;  // what the stream shows
    QRect area;     // what is recorded of it, in the same logical pixels
    int frameRate = 30;
  };

  // Connected and waiting for the desktop's pictures, or the sentence why not.
  static std::variant<std::unique_ptr<PipeWireStream>, std::string> open(const Setup& setup, FrameSource::Sink sink,
                                                                         FrameSource::Stopped stopped);
  // Stops the loop thread and waits for it.
  ~PipeWireStream();
  PipeWireStream(const PipeWireStream&) = delete;
  PipeWireStream& operator=(const PipeWireStream&) = delete;

 private:
  struct State;
  PipeWireStream();
  std::unique_ptr<State> state_;
};

}  // namespace pictrove
