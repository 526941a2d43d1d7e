#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/OverlayPick.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

// Lets the person click one window, highlighted on every display as the
// pointer moves; Escape or a right click cancels. One picker per pick.
class WindowPicker final : public OverlayPick {
 public:
  using Done = std::function<void(std::optional<WindowCandidate>)>;

  // `windows` is the window list front to back, `pointer` in global points.
  void pick(const std::vector<DisplayInfo>& displays, const Stills& stills, const std::vector<WindowCandidate>& windows,
            std::int32_t ownPID, const Rect& primaryScreen, Point pointer, Done done);

  void finish(std::optional<WindowCandidate> window);

 private:
  void cancel() override { finish(std::nullopt); }
  void highlight(const std::optional<WindowCandidate>& window);

  Done done_;
};

}  // namespace pictrove
