#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "App/Capture/AreaSelection.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/OverlayPick.h"
#include "Core/Capture/DisplayInfo.h"

namespace pictrove {

// Lets the person drag an area on one display, click a display for the whole
// of it, or cancel. One picker per pick; it answers once.
class AreaPicker final : public OverlayPick {
 public:
  using Done = std::function<void(std::optional<AreaSelection>)>;

  // `primaryScreen` places the overlays; `pointer` (global points) decides
  // which overlay takes the keyboard.
  void pick(const std::vector<DisplayInfo>& displays, const Stills& frozen, AreaPurpose purpose,
            const Rect& primaryScreen, Point pointer, Done done);

  void finish(std::optional<AreaSelection> selection);

 private:
  void cancel() override { finish(std::nullopt); }

  Done done_;
};

}  // namespace pictrove
