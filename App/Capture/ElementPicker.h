#pragma once
#include <functional>
#include <optional>
#include <vector>

#include <QTimer>

#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/ElementPick.h"
#include "App/Capture/OverlayPick.h"
#include "Core/Capture/AccessibilityNode.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

class ElementOverlayView;
class ElementReader;

// Lets the person point at one part of another program's window, or at a
// whole window, and go to bigger or smaller parts with the wheel, Up and
// Down, or to the panel around it with Alt. The parts come from the element
// reader's thread; the picker follows the pointer whatever the program does,
// and an answer for a point the pointer has left is dropped. One per pick.
class ElementPicker final : public OverlayPick {
 public:
  using Done = std::function<void(std::optional<ElementPick>)>;
  // The longest a click waits for the parts under it.
  static constexpr int clickWaitMilliseconds = 1000;

  explicit ElementPicker(ElementReader& reader) : reader_(reader) {}

  // `windows` front to back; `pointer` in global points; `primaryScreen` is
  // the primary display in screen coordinates. `stills` are drawn beneath
  // where nothing composites (empty over the live screen). No displays
  // answer none at once.
  void pick(const std::vector<DisplayInfo>& displays, const Stills& stills, const std::vector<WindowCandidate>& windows,
            std::int32_t ownPID, const Rect& primaryScreen, Point pointer, bool allowed, Done done);

  // What the picker knows, for tests.
  const std::vector<AccessibilityNode>& levels() const { return levels_; }
  std::size_t level() const { return level_; }
  const std::optional<WindowCandidate>& window() const { return window_; }

 private:
  void cancel() override { finish(std::nullopt); }
  void moved(Point quartz);
  void picked(Point quartz);
  void scrolled(double delta, bool precise);
  bool key(int key);
  void option(bool held);
  void refresh();
  void chainRead(Point quartz, std::int32_t pid, std::vector<AccessibilityNode> chain);
  void step(int by);
  void apply();
  ElementTarget currentTarget() const;
  void finish(std::optional<ElementPick> pick);

  ElementReader& reader_;
  Done done_;
  std::vector<WindowCandidate> candidates_;
  std::int32_t ownPID_ = 0;
  bool allowed_ = false;
  double primaryHeight_ = 0;
  Point screenOrigin_;  // the primary display's top-left in screen coordinates
  Point pointer_;       // Quartz points
  std::optional<WindowCandidate> window_;
  std::vector<AccessibilityNode> levels_;
  std::size_t level_ = 0;
  bool optionHeld_ = false;
  double scrollTotal_ = 0;
  // A chain is being read for `pointer_`.
  bool reading_ = false;
  bool clickWaits_ = false;
  QTimer clickWait_;
};

}  // namespace pictrove
