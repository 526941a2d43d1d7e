#pragma once
#include <memory>

#include "Platform/ScreenBackend.h"
#include "Platform/X11/X11Connection.h"

namespace pictrove {

// Displays from RandR monitors, windows from the EWMH stacking list, grabs
// through MIT-SHM (plain GetImage where shared memory is unavailable), the
// pointer image from XFixes. X11 has no per-display scale: points are pixels.
class X11ScreenBackend final : public ScreenBackend {
 public:
  // nullptr when there is no X server.
  static std::unique_ptr<X11ScreenBackend> connect();

  std::vector<DisplayInfo> displays() override;
  std::vector<WindowCandidate> windowsFrontToBack() override;
  GrabResult grabDisplay(const DisplayInfo& display, bool showCursor) override;
  GrabResult grabWindow(std::uint32_t windowId, bool shadow) override;
  Point pointerLocation() override;
  bool probeGrab() override;
  Rect primaryScreenRect() override { return x_->primaryRootRect(); }
  std::int32_t ownPid() const override;

 private:
  explicit X11ScreenBackend(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {}
  // Pixels of a root-coordinate rectangle.
  GrabResult grabRoot(const Rect& rootRect, bool showCursor);
  std::unique_ptr<X11Connection> x_;
};

}  // namespace pictrove
