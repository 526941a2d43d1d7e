// Scrolling capture: an area picked over the live screen, a session that
// stitches it while the page scrolls, and the tall image delivered like any
// area screenshot.
#include "App/Capture/CaptureService.h"

#include <QTimer>

#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/ScrollingCaptureSession.h"
#include "Platform/DesktopBackend.h"
#include "Platform/PointerInput.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

PointerInput& CaptureService::pointerInput() {
  if (!ownPointerInput_) {
    if (makePointerInput) ownPointerInput_ = makePointerInput();
    else ownPointerInput_ = uses_.desktop.makePointerInput();
    // Where nothing takes posted events, Scroll for Me is not offered.
    if (!ownPointerInput_) ownPointerInput_ = std::make_unique<NoPointerInput>();
  }
  return *ownPointerInput_;
}

void CaptureService::captureScrolling() {
  if (auto why = withheld(DesktopAbility::postedInput)) return present(*why);
  if (!preferences().captureModes.scrolling) return hooks_.showSettings(SettingsTab::capture);
  if (!beginCapture([this] { captureScrolling(); })) return;
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  auto pick = [this, displays](const Stills& stills) {
    uses_.surfaces.pickArea(displays, stills, AreaPurpose::scrolling, [this](std::optional<AreaSelection> picked) {
      if (!picked) return endCapture();
      DisplayInfo display = picked->display;
      scrolling_ = std::make_unique<ScrollingCaptureSession>(
          uses_.screen, uses_.ownWindows, uses_.toast, [this](const CaptureError& error) { present(error); }, pointerInput(),
          display, picked->rect);
      // The pick's overlay must be gone from the screen before the first frame.
      uses_.surfaces.hideOwnWindows([this, display] {
        scrolling_->run([this, display](std::optional<QImage> image) {
          // The session goes once its answer is back, not from inside it.
          QTimer::singleShot(0, this, [this] { scrolling_.reset(); });
          if (image) deliverScreenshot(*image, display.scale, CaptureMode::area, std::nullopt);
          endCapture();
        });
      });
    });
  };
  // Without a compositor the picker can't dim the live screen: it picks over
  // a fresh still, and the page is live again once the pick is made.
  if (uses_.screen.composites()) pick({});
  else freezeDisplays(displays, pick);
}

}  // namespace pictrove
