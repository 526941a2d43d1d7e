// Capture Same Area: the area picked last, again, without a picker.
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/CaptureService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/RememberedArea.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

void CaptureService::captureSameArea() {
  auto remembered = RememberedArea::load(uses_.defaults);
  if (!remembered) {
    captureArea();
    return;
  }
  if (!beginCapture()) return;
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  auto fallback = CaptureGeometry::display(uses_.screen.pointerLocation(), displays);
  auto area = remembered->resolve(displays, fallback);
  if (!area) {
    endCapture();
    return;
  }
  uses_.surfaces.clearForGrab([this, area = *area] {
    GrabResult grab = grabDisplay(area.display, preferences().showCursorInScreenshots, false);
    if (auto* error = std::get_if<CaptureError>(&grab)) {
      present(*error);
      endCapture();
      return;
    }
    const QImage& image = std::get<GrabbedImage>(grab).image;
    auto pixels = CaptureGeometry::pixelRect(area.rect, area.display.scale, area.display.pixelSize());
    auto crop = pixels ? ImageCompositing::crop(image, *pixels) : std::nullopt;
    if (crop) deliverScreenshot(*crop, area.display.scale, CaptureMode::area, std::nullopt);
    endCapture();
  });
}

}  // namespace pictrove
