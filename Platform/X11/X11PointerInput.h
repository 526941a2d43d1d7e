#pragma once
#include <memory>

#include "Platform/PointerInput.h"
#include "Platform/X11/X11Connection.h"

namespace pictrove {

// Wheel notches through the XTEST extension (buttons 5 down, 5 up), the
// pointer moved with WarpPointer on the root.
class X11PointerInput final : public PointerInput {
 public:
  // nullptr when there is no X server.
  static std::unique_ptr<X11PointerInput> connect();

  bool canPost() override;
  bool scrollDown(int notches) override;
  void warp(Point screenPoint) override;

 private:
  explicit X11PointerInput(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {}
  std::unique_ptr<X11Connection> x_;
};

}  // namespace pictrove
