#pragma once
// Implements ScreenBackend (Platform/ScreenBackend.h).
// The screen on a Wayland desktop. Other programs' windows, their places and
// the pointer are the desktop's own: there is no window list, and the pointer
// is taken to be on the primary display. Pictures come from the compositor
// where it hands them over itself, else from the Screenshot portal, one
// still of every output at a time (takeStill), which the grabs then cut.
#include <functional>
#include <optional>
#include <vector>

#include "Platform/ScreenBackend.h"
#include "Background/Background.h"
#include "Platform/Wayland/CompositorStill.h"
#include "Platform/Wayland/OutputLayout.h"
#include "Platform/Wayland/Portals/PortalScreenshot.h"

namespace pictrove {

class WaylandScreenBackend final : public ScreenBackend {
 public:
  // `desktopPicksWindows`: the desktop's portal has a picker of its own in
  // which the person can choose a window. `changeHold`: how long the
  // compositor may hold a change to the windows on screen (changeHold),
  // where it is known; stills then follow our windows' hiding without a
  // settling wait while the compositor takes them. `compositor`: its own
  // stills, tried first until it says it has none.
  WaylandScreenBackend(bool desktopPicksWindows, std::optional<std::chrono::milliseconds> changeHold,
                       CompositorStill::Take compositor);

  std::vector<DisplayInfo> displays() override;
  std::vector<WindowCandidate> windowsFrontToBack() override { return {}; }
  GrabResult grabDisplay(const DisplayInfo& display, bool showCursor) override;
  GrabResult grabWindow(std::uint32_t, bool) override { return CaptureError::windowGone(); }
  Point pointerLocation() override;
  // The desktop asks the person itself, on the first screenshot: grabs
  // work unless it said no the last time.
  bool probeGrab() override { return !refused_; }
  Rect primaryScreenRect() override;
  bool composites() override { return true; }
  std::int32_t ownPid() const override;
  bool showsOnlyBackground(const std::vector<Rect>&) override { return false; }
  void takeStill(std::function<void()> ready) override;
  // The compositor copies the next frame it paints after the copy was
  // asked for; the portal's tool may be another program's, with waits
  // of its own.
  std::optional<std::chrono::milliseconds> changeHold() const override {
    return copyOffered_ ? changeHold_ : std::nullopt;
  }
  void forgetStillsAnswer(std::function<void(std::optional<std::string>)> done) override;
  bool picksWindows() const override { return desktopPicksWindows_; }
  void pickWindow(std::function<void(std::optional<GrabResult>)> done) override;

 private:
  std::vector<Output> outputs(std::size_t& primary) const;
  void stillFromPortal();
  void stillTaken(std::optional<QImage> image, std::optional<CaptureError> error, std::vector<Output> layout);

  bool desktopPicksWindows_;
  std::optional<std::chrono::milliseconds> changeHold_;
  CompositorStill::Take compositor_;
  PortalScreenshot portal_;
  bool copyOffered_;  // until the compositor shows it isn't
  Background::Owner copies_;
  std::vector<std::function<void()>> waiting_;
  std::optional<QImage> still_;
  std::optional<CaptureError> failure_;
  bool refused_ = false;
  std::vector<Output> stillOutputs_;  // the layout the still was taken of
};

}  // namespace pictrove
