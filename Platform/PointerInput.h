#pragma once
// Pointer events posted as if the person made them: the wheel that scrolls a
// page for the person, and moving the pointer onto it.
#include "Core/Base/Geometry.h"

namespace pictrove {

class PointerInput {
 public:
  virtual ~PointerInput() = default;

  // Whether the window system takes posted events at all.
  virtual bool canPost() = 0;
  // Turns the wheel `notches` times towards the end of the page, where the
  // pointer is; false when the events could not be posted.
  virtual bool scrollDown(int notches) = 0;
  // Moves the pointer to a point of the window system's screen coordinates
  // (origin at the top-left of the whole screen, y down).
  virtual void warp(Point screenPoint) = 0;
};

}  // namespace pictrove

namespace pictrove {

// Where nothing can be posted.
class NoPointerInput final : public PointerInput {
 public:
  bool canPost() override { return false; }
  bool scrollDown(int) override { return false; }
  void warp(Point) override {}
};

}  // namespace pictrove
