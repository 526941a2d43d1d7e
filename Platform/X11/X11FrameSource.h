#pragma once
#include <atomic>
#include <thread>

#include "Platform/FrameSource.h"

namespace pictrove {

// Grabs the rectangle through MIT-SHM on a connection and thread of its own,
// once per frame interval on a fixed grid, each picture timed by its tick: a
// grab up to an interval late still stands for its tick, a later one skips
// the ticks it missed rather than bunching frames. Stops by itself when the X connection
// breaks or no RandR monitor shows the rectangle anymore.
class X11FrameSource final : public FrameSource {
 public:
  ~X11FrameSource() override { stop(); }
  std::optional<std::string> start(const Request& request, Sink sink, Stopped stopped) override;
  void stop() override;

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace pictrove
