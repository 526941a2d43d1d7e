#pragma once
#include <atomic>
#include <thread>

#include "Platform/FrameSource.h"

namespace pictrove {

// Grabs the rectangle through MIT-SHM on a connection and thread of its own,
// on the ticks of a fixed grid of the frame interval, each picture timed by
// the tick nearest to the moment it was grabbed, each tick at most once. A
// grab that comes late is made late and keeps its time; the ticks missed
// before it stay empty rather than being made up in a burst.
// Stops by itself when the X connection breaks or no RandR monitor shows the
// rectangle anymore.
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
