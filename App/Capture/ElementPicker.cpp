/*
 * Runs one element pick: it covers the displays with overlays, follows the pointer, and turns the
 * window and the parts under it into a highlight and at last an answer. A new point goes through
 * refresh, which finds the window and asks the reader for its parts; chainRead stores them when
 * they arrive, and apply redraws from that shared state. Quartz points are kept here while the
 * reader works in screen coordinates, so the primary screen's origin is added on the way out and
 * taken off on the way back.
 */
#include "App/Capture/ElementPicker.h"

#include <QCoreApplication>

#include "App/Capture/ElementOverlayView.h"
#include "App/Capture/ElementReader.h"
#include "App/Capture/OverlayWindow.h"
#include "App/Capture/ScreenPlacement.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/ElementPicking.h"
#include "Core/Capture/WindowHitTest.h"

namespace pictrove {

void ElementPicker::pick(const std::vector<DisplayInfo>& displays, const Stills& stills,
                         const std::vector<WindowCandidate>& windows, std::int32_t ownPID, const Rect& primaryScreen,
                         Point pointer, bool allowed, Done done) {
  if (displays.empty()) {
    done(std::nullopt);
    return;
  }
  candidates_ = WindowHitTest::pickable(windows, ownPID);
  ownPID_ = ownPID;
  allowed_ = allowed;
  // The first display is taken as the primary one, so the caller has to list it first: the flip to
  // Quartz points rests on its height.
  primaryHeight_ = displays.front().frame.height();
  screenOrigin_ = primaryScreen.origin;
  done_ = std::move(done);
  clickWait_.setSingleShot(true);
  clickWait_.setInterval(clickWaitMilliseconds);
  // When the parts don't arrive in time, the waiting click settles for what is known by then,
  // which may be the whole window.
  connect(&clickWait_, &QTimer::timeout, this, [this] { finish(ElementPick{currentTarget(), window_}); });

  QString hint = allowed
      ? QCoreApplication::translate("ElementPicker",
                                    "Click to capture. Scroll or \u2191 \u2193 for a bigger or smaller part, Alt for "
                                    "the panel around it. Esc cancels.")
      : QCoreApplication::translate("ElementPicker",
                                    "Picking whole windows. Allow Accessibility in Settings, Capture to pick buttons "
                                    "and panels. Esc cancels.");
  begin();
  // This lookup takes the pointer in global points, so it uses the value from before the flip
  // below.
  auto underPointer = CaptureGeometry::display(pointer, displays);
  for (const DisplayInfo& display : displays) {
    std::optional<QImage> still;
    if (auto it = stills.find(display.id); it != stills.end()) still = it->second;
    auto* view = new ElementOverlayView(display, still, primaryHeight_, hint);
    view->onMove = [this](Point p) { moved(p); };
    view->onPick = [this](Point p) { picked(p); };
    view->onCancel = [this] { finish(std::nullopt); };
    view->onScroll = [this](double delta, bool precise) { scrolled(delta, precise); };
    view->onKey = [this](int k) { return key(k); };
    view->onOption = [this](bool held) { option(held); };
    auto overlay =
        std::make_unique<OverlayWindow>(display, ScreenPlacement::screenRect(display.frame, primaryScreen), view);
    // Over the live screen the overlay is see-through.
    if (stills.empty()) overlay->setAttribute(Qt::WA_TranslucentBackground);
    add(std::move(overlay), underPointer && underPointer->id == display.id);
  }
  pointer_ = CaptureGeometry::flip(pointer, primaryHeight_);
  // The overlays have to be added by now, since refresh ends in apply, which reaches the views
  // through windows().
  refresh();
}

void ElementPicker::moved(Point quartz) {
  // An unchanged point is dropped, so a pointer at rest doesn't ask the reader again.
  if (!isPicking() || quartz == pointer_) return;
  pointer_ = quartz;
  refresh();
}

void ElementPicker::refresh() {
  std::optional<WindowCandidate> window = WindowHitTest::topmost(pointer_, candidates_, ownPID_);
  bool sameWindow = window && window_ && window->id == window_->id;
  window_ = window;
  // Until the parts under the new point arrive, the innermost part shown
  // stays while the pointer is on it; elsewhere the window shows.
  if (!sameWindow || levels_.empty() || !levels_.front().frame.insetBy(-1, -1).contains(pointer_)) {
    levels_.clear();
    level_ = 0;
  }
  // Without permission or a window there is no chain to wait for, and a click then finishes at
  // once.
  reading_ = allowed_ && window_.has_value();
  if (reading_) {
    // With the primary screen at (1920, 0), the Quartz point (100, 50) is asked for as (2020, 50),
    // and the answer is turned back before chainRead compares it with the pointer.
    reader_.readChain(Point{pointer_.x + screenOrigin_.x, pointer_.y + screenOrigin_.y}, window_->ownerPID, this,
                      [this](Point screen, std::int32_t pid, std::vector<AccessibilityNode> chain) {
                        chainRead(Point{screen.x - screenOrigin_.x, screen.y - screenOrigin_.y}, pid,
                                  std::move(chain));
                      });
  }
  apply();
}

void ElementPicker::chainRead(Point quartz, std::int32_t pid, std::vector<AccessibilityNode> chain) {
  // An answer for where the pointer no longer is, or for another window's
  // program, is stale.
  if (!isPicking() || !(quartz == pointer_) || !window_ || window_->ownerPID != pid) return;
  reading_ = false;
  for (AccessibilityNode& node : chain) node.frame = node.frame.offsetBy(-screenOrigin_.x, -screenOrigin_.y);
  std::vector<AccessibilityNode> levels = ElementPicking::levels(chain);
  bool sameInnermost = !levels.empty() && !levels_.empty() && levels.front().frame == levels_.front().frame;
  bool bothEmpty = levels.empty() && levels_.empty();
  levels_ = std::move(levels);
  // While the innermost part keeps its frame, the level the person stepped to is kept; a new
  // innermost part starts again from itself, or from its container while Alt is held.
  if (!sameInnermost && !bothEmpty) level_ = optionHeld_ ? ElementPicking::containerLevel(levels_, 0) : 0;
  // The new list may be shorter: level 4 of three parts becomes 2. An empty list is left out
  // because its size minus one would wrap around.
  if (!levels_.empty()) level_ = std::min(level_, levels_.size() - 1);
  apply();
  if (clickWaits_) finish(ElementPick{currentTarget(), window_});
}

void ElementPicker::picked(Point quartz) {
  if (!isPicking()) return;
  // A press can come at a point no move reported; refreshing first makes the answer belong to the
  // click and brings reading_ up to date for the check below.
  if (!(quartz == pointer_)) {
    pointer_ = quartz;
    refresh();
  }
  // The parts under the click are on their way: the pick waits for them,
  // never longer than a stopped program would make it.
  if (reading_) {
    clickWaits_ = true;
    clickWait_.start();
    return;
  }
  finish(ElementPick{currentTarget(), window_});
}

void ElementPicker::step(int by) {
  if (levels_.empty()) return;
  // The sum is signed so that stepping down from level 0 gives -1, which is clamped back to 0,
  // instead of wrapping to a huge index.
  long next = std::clamp(long(level_) + by, 0L, long(levels_.size()) - 1);
  level_ = std::size_t(next);
  apply();
}

void ElementPicker::scrolled(double delta, bool precise) {
  if (!isPicking()) return;
  if (precise) {
    // Pixel deltas add up until they reach 12 either way, then make one step and the rest is
    // dropped: 5, 5 and 5 step once and leave 0, not 3. A plain wheel below steps once per event,
    // whatever its delta.
    scrollTotal_ += delta;
    if (std::abs(scrollTotal_) >= 12) {
      step(scrollTotal_ > 0 ? 1 : -1);
      scrollTotal_ = 0;
    }
    return;
  }
  if (delta != 0) step(delta > 0 ? 1 : -1);
}

bool ElementPicker::key(int key) {
  if (!isPicking()) return false;
  switch (key) {
    // Return answers with the current target even while a chain is being read; only a click waits.
    case Qt::Key_Return:
    case Qt::Key_Enter: finish(ElementPick{currentTarget(), window_}); return true;
    case Qt::Key_Up: step(1); return true;
    case Qt::Key_Down: step(-1); return true;
    default: return false;
  }
}

void ElementPicker::option(bool held) {
  // Only a change counts, so a repeated Alt press doesn't undo a level reached with the wheel
  // since.
  if (!isPicking() || held == optionHeld_) return;
  optionHeld_ = held;
  level_ = held ? ElementPicking::containerLevel(levels_, 0) : 0;
  apply();
}

ElementTarget ElementPicker::currentTarget() const {
  return ElementPicking::target(levels_, level_, pointer_, window_, allowed_);
}

void ElementPicker::apply() {
  // If the target is neither a part nor a window, the highlight stays empty and the views get that
  // in place of the old one.
  ElementTarget target = currentTarget();
  std::optional<ElementOverlayView::Highlight> highlight;
  if (target.kind == ElementTarget::Kind::element) {
    highlight = ElementOverlayView::Highlight{target.frame, QString::fromStdString(ElementPicking::title(target.node))};
  } else if (target.kind == ElementTarget::Kind::window) {
    QStringList parts;
    if (target.window.appName && !target.window.appName->empty())
      parts << QString::fromStdString(*target.window.appName);
    if (target.window.title && !target.window.title->empty()) parts << QString::fromStdString(*target.window.title);
    QString title = parts.isEmpty() ? QCoreApplication::translate("ElementPicker", "Window") : parts.join(": ");
    highlight = ElementOverlayView::Highlight{target.window.frame, title};
  }
  for (const auto& overlay : windows())
    if (auto* view = dynamic_cast<ElementOverlayView*>(overlay->content())) view->setHighlight(highlight);
}

void ElementPicker::finish(std::optional<ElementPick> pick) {
  // A click, a key, the timer, a late chain and a cancel can all lead here; only a call for which
  // end() returns true goes on to answer.
  if (!end()) return;
  clickWait_.stop();
  // The callback is moved to a local and called last, so finish touches no member after it has
  // run.
  Done done = std::move(done_);
  done_ = nullptr;
  // A pick that hit nothing is answered like a cancel, with no value.
  if (pick && pick->target.kind == ElementTarget::Kind::nothing) pick.reset();
  done(std::move(pick));
}

}  // namespace pictrove
