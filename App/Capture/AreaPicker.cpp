/*
 * Puts an overlay window on each display and turns the first answer from one of them into a single
 * call of `done`. Every outcome, a drag or a cancel, goes through finish, where end() decides
 * whether a pick is still open.
 */
#include "App/Capture/AreaPicker.h"

#include "App/Capture/AreaOverlayView.h"
#include "App/Capture/OverlayWindow.h"
#include "App/Capture/ScreenPlacement.h"
#include "Core/Capture/CaptureGeometry.h"

namespace pictrove {

void AreaPicker::pick(const std::vector<DisplayInfo>& displays, const Stills& frozen, AreaPurpose purpose,
                      const Rect& primaryScreen, Point pointer, Done done) {
  done_ = std::move(done);
  begin();
  auto underPointer = CaptureGeometry::display(pointer, displays);
  for (const DisplayInfo& display : displays) {
    std::optional<QImage> still;
    if (auto it = frozen.find(display.id); it != frozen.end()) still = it->second;
    auto* view = new AreaOverlayView(display, still, purpose);
    // Display and stills are captured by value, because the drag ends long after pick has returned
    // and its references may be gone.
    view->onFinish = [this, display, frozen](Rect rect) {
      std::optional<QImage> image;
      if (auto it = frozen.find(display.id); it != frozen.end()) image = it->second;
      finish(AreaSelection{display, rect, image});
    };
    view->onCancel = [this] { finish(std::nullopt); };
    auto window = std::make_unique<OverlayWindow>(display, ScreenPlacement::screenRect(display.frame, primaryScreen), view);
    // Over the live screen the overlay is see-through: the view draws the
    // dimming itself, which a window's opacity can't do everywhere.
    if (!still) window->setAttribute(Qt::WA_TranslucentBackground);
    // With the pointer on no display, every window is added with false.
    add(std::move(window), underPointer && underPointer->id == display.id);
  }
}

void AreaPicker::finish(std::optional<AreaSelection> selection) {
  if (!end()) return;
  // Moved out and cleared before the call, so `done` may start another pick without its callback
  // being wiped afterwards.
  Done done = std::move(done_);
  done_ = nullptr;
  done(std::move(selection));
}

}  // namespace pictrove
