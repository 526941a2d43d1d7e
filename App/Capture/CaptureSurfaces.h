#pragma once
// The windows a capture flow shows and waits on: the area and window pickers,
// the self-timer countdown, and the pause after our own windows disappear.
// Each answers once, through its callback, on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QImage>

#include "App/Capture/AreaSelection.h"
#include "App/Capture/ElementPick.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

class ElementReader;

using Stills = std::map<std::uint32_t, QImage>;  // by display id

class CaptureSurfaces {
 public:
  virtual ~CaptureSurfaces() = default;

  // None when the person cancels.
  virtual void pickArea(const std::vector<DisplayInfo>& displays, const Stills& frozen, AreaPurpose purpose,
                        std::function<void(std::optional<AreaSelection>)> done) = 0;
  // Over `stills` of the displays; none when the person cancels.
  virtual void pickWindow(const std::vector<DisplayInfo>& displays, const Stills& stills,
                          std::function<void(std::optional<WindowCandidate>)> done) = 0;
  // Over `stills` where nothing composites (empty over the live screen),
  // parts of windows from `reader` when `accessibilityAllowed`, else whole
  // windows; none when the person cancels or there is no display.
  virtual void pickElement(const std::vector<DisplayInfo>& /*displays*/, const Stills& /*stills*/,
                           bool /*accessibilityAllowed*/, ElementReader& /*reader*/,
                           std::function<void(std::optional<ElementPick>)> done) {
    done(std::nullopt);
  }
  // The one-time request for accessibility before an element capture; true
  // when the person chose to open the desktop's accessibility settings,
  // offered only when `canOpenSettings`.
  virtual void askForElementAccessibility(bool /*canOpenSettings*/, std::function<void(bool)> done) { done(false); }
  // Shows the numbers one a second; false when the person cancelled.
  virtual void countdown(const std::vector<int>& ticks, std::function<void(bool ranOut)> done) = 0;
  // Whether a picker or countdown of these is waiting for the person now.
  virtual bool waitsForThePerson() const { return false; }
  // X11 cannot leave a window out of a grab: hides every window of ours and
  // runs `then` once the screen shows what lies beneath them (at once when
  // nothing of ours was on screen).
  virtual void hideOwnWindows(std::function<void()> then) = 0;
  // As hideOwnWindows, for a grab: where the display server hands out
  // pictures only when asked, the screen backend takes one before `then`.
  virtual void clearForGrab(std::function<void()> then) { hideOwnWindows(std::move(then)); }
  // For grabs that can leave our windows out themselves: where hiding them
  // would mean waiting for the screen to settle, `around` runs first with
  // them on screen, and answers false, having done nothing, when it can't
  // leave them out; otherwise, or then, this is clearForGrab(then).
  virtual void clearAroundOwnWindows(std::function<bool()> around, std::function<void()> then) {
    (void)around;
    clearForGrab(std::move(then));
  }
  // Shows again what `hideOwnWindows` hid.
  virtual void showOwnWindows() = 0;
  // A window of ours just left the screen: the next capture waits until
  // the screen has been painted again where it was.
  virtual void ownWindowClosed() {}
  // Whether the clean-capture settings need the windows' own contents kept
  // (ScreenBackend::keepWindowContents); the surfaces keep them as well
  // while windows of ours that a capture hides are up.
  virtual void keepWindowContents(bool /*forCleanCapture*/) {}
};

}  // namespace pictrove
