#pragma once
// The pieces of one streamed answer on their way from the worker reading the
// engine to the GUI thread. The worker adds each new piece; the GUI thread
// takes what came in one go. The worker wakes the GUI thread only when
// nothing is waiting there already, so a fast engine costs one wake-up per
// turn of its event loop, never a copy of the whole answer per piece. What is
// kept in all is capped: past the cap the rest is dropped and the reading
// stops.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace sibra {

class AnswerFeed {
 public:
  static constexpr std::size_t mostBytes = std::size_t(256) << 10;

  struct Added {
    bool wake = false;  // the GUI thread is to be asked to take
    bool full = false;  // the cap was reached: stop reading
  };
  // Worker: adds a piece, cut at a character boundary when it would pass the cap.
  Added add(std::string_view piece);
  // GUI thread: everything added since the last take.
  std::string take();
  // Whether the cap was reached.
  bool full() const;

 private:
  mutable std::mutex lock_;
  std::string waiting_;
  std::size_t total_ = 0;
  bool asked_ = false;
  bool full_ = false;
};

}  // namespace sibra
