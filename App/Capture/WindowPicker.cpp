/*
 * Puts one overlay view on each display and lets the person choose a window through them. A hover
 * in one view goes to highlight, which passes the window to the views of all displays, so a window
 * that spans two is lit on both. A pick or a cancel ends in finish, which answers through done_.
 */
#include "App/Capture/WindowPicker.h"

#include "App/Capture/OverlayWindow.h"
#include "App/Capture/ScreenPlacement.h"
#include "App/Capture/WindowOverlayView.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/WindowHitTest.h"

namespace pictrove {

void WindowPicker::pick(const std::vector<DisplayInfo>& displays, const Stills& stills,
                        const std::vector<WindowCandidate>& windows, std::int32_t ownPID, const Rect& primaryScreen,
                        Point pointer, Done done) {
  std::vector<WindowCandidate> candidates = WindowHitTest::pickable(windows, ownPID);
  // Taken from the first display, so the caller must list the primary one first.
  double primaryHeight = displays.empty() ? 0 : displays.front().frame.height();
  // Stored before any view exists that could call finish.
  done_ = std::move(done);
  begin();
  auto underPointer = CaptureGeometry::display(pointer, displays);
  for (const DisplayInfo& display : displays) {
    std::optional<QImage> still;
    if (auto it = stills.find(display.id); it != stills.end()) still = it->second;
    auto* view = new WindowOverlayView(display, still, candidates, primaryHeight, ownPID);
    view->onPick = [this](const WindowCandidate& window) { finish(window); };
    view->onCancel = [this] { finish(std::nullopt); };
    view->onHover = [this](const std::optional<WindowCandidate>& window) { highlight(window); };
    auto overlay = std::make_unique<OverlayWindow>(display, ScreenPlacement::screenRect(display.frame, primaryScreen), view);
    add(std::move(overlay), underPointer && underPointer->id == display.id);
  }
  // Comes after the loop, as highlight reaches only overlays already added. It lights a window
  // before the mouse first moves.
  highlight(WindowHitTest::topmost(CaptureGeometry::flip(pointer, primaryHeight), candidates, ownPID));
}

void WindowPicker::highlight(const std::optional<WindowCandidate>& window) {
  for (const auto& overlay : windows())
    if (auto* view = dynamic_cast<WindowOverlayView*>(overlay->content())) view->setHighlighted(window);
}

void WindowPicker::finish(std::optional<WindowCandidate> window) {
  if (!end()) return;
  // Moved to a local, and no member is touched after the call, so the callback may start another
  // pick or destroy the picker.
  Done done = std::move(done_);
  done_ = nullptr;
  done(std::move(window));
}

}  // namespace pictrove
