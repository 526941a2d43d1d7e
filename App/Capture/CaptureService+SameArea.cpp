// Capture Same Area: the area picked last, again, without a picker.
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/CaptureService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/RememberedArea.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

// With no area remembered, captureArea takes over before beginCapture is called: it begins a
// capture of its own, which would be refused if the picking flag were already set.
void CaptureService::captureSameArea() {
  auto remembered = RememberedArea::load(uses_.defaults);
  if (!remembered) {
    captureArea();
    return;
  }
  if (!beginCapture([this] { captureSameArea(); })) return;
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  auto fallback = CaptureGeometry::display(uses_.screen.pointerLocation(), displays);
  auto area = remembered->resolve(displays, fallback);
  if (!area) {
    endCapture();
    return;
  }
  // No app name is known for a remembered area, and an empty crop ends without a beep.
  deliverArea(*area, std::nullopt, false);
}

}  // namespace pictrove
