#pragma once
// The display server as the capture code sees it: displays, windows, grabs
// and the pointer. One implementation per session type (X11, Wayland) plus a
// fake.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>

#include "Core/Capture/CleanCapturePreferences.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"
#include "Core/Capture/WindowCandidate.h"
#include "Core/Capture/CaptureError.h"

namespace pictrove {

struct GrabbedImage {
  QImage image;      // pixels; 8-bit ARGB or RGB
  double scale = 1;  // image pixels per point
};

using GrabResult = std::variant<GrabbedImage, CaptureError>;

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;

  // Every display, primary first; frames in global points (origin at the
  // primary display's bottom-left, y up).
  virtual std::vector<DisplayInfo> displays() = 0;

  // On-screen, normal windows, frontmost first; frames in Quartz points
  // (origin at the primary display's top-left, y down), frame extents included.
  virtual std::vector<WindowCandidate> windowsFrontToBack() = 0;

  // The window the window manager names active, with its class as appName,
  // title and process id; none when no window is active.
  virtual std::optional<WindowCandidate> frontmostWindow() { return std::nullopt; }

  // A still of one display at its pixel size.
  virtual GrabResult grabDisplay(const DisplayInfo& display, bool showCursor) = 0;

  // The pixels of a rectangle of one display, in its own pixels (origin at
  // its top-left), without the pointer: a grab of the display cut to the
  // rectangle. Backends that can grab less than a whole display do.
  virtual GrabResult grabDisplayArea(const DisplayInfo& display, const Rect& pixels) {
    GrabResult grab = grabDisplay(display, false);
    if (auto* shot = std::get_if<GrabbedImage>(&grab)) {
      QRect wanted(int(pixels.minX()), int(pixels.minY()), int(pixels.width()), int(pixels.height()));
      shot->image = shot->image.copy(wanted.intersected(shot->image.rect()));
    }
    return grab;
  }
  // A still of one display without the windows the clean-capture settings
  // leave out (CleanCaptureFilter::plan), our own windows among them, made
  // from the other windows' own contents; nothing on screen changes. A
  // backend that can't leave windows out grabs the display whole.
  virtual GrabResult grabCleanDisplay(const DisplayInfo& display, bool showCursor,
                                      const CleanCapturePreferences& /*clean*/, bool /*fullScreen*/) {
    return grabDisplay(display, showCursor);
  }
  // grabCleanDisplay as a call a worker thread may make, one at a time,
  // while this thread goes on using the backend, and even after the backend
  // has gone (it then grabs nothing). None where grabs must stay on this
  // thread.
  using Grabber = std::function<GrabResult(const DisplayInfo&, bool showCursor, const CleanCapturePreferences&,
                                           bool fullScreen)>;
  virtual Grabber offThreadGrabber() { return nullptr; }
  // As grabCleanDisplay while our own windows stay on screen, from the
  // contents the server keeps of the other windows. None where it keeps
  // them not, or can't give one of them: our windows then go off screen
  // before a grab.
  virtual std::optional<GrabResult> grabAroundOwnWindows(const DisplayInfo& /*display*/, bool /*showCursor*/,
                                                         const CleanCapturePreferences& /*clean*/,
                                                         bool /*fullScreen*/) {
    return std::nullopt;
  }
  // While on, windows keep their own contents off screen where nothing else
  // makes them, so that a clean capture can be composed from them.
  virtual void keepWindowContents(bool /*on*/) {}

  // A still of one window, covered parts included where the server can.
  // `shadow` keeps the decoration's shadow where the backend has one.
  virtual GrabResult grabWindow(std::uint32_t windowId, bool shadow) = 0;

  // Where the display server hands out pictures only when asked (a Wayland
  // desktop's Screenshot portal): takes one of every display now, which the
  // grabs cut until the next call, and then runs `ready` on the GUI thread;
  // the grabs answer with its error when there is none. Elsewhere `ready`
  // runs at once and every grab reads the screen itself.
  virtual void takeStill(std::function<void()> ready) { ready(); }
  // Where a window's picture, too, is handed out only when asked (KWin's
  // screenshot service): takes that window's now, which the next grabWindow
  // of it answers, then runs `ready` on the GUI thread. Elsewhere `ready`
  // runs at once and grabWindow reads the window itself.
  virtual void takeWindowStill(std::uint32_t /*windowId*/, bool /*shadow*/, std::function<void()> ready) { ready(); }
  // Where stills are taken ahead of the grabs (takeStill) and the desktop
  // draws the pointer in as asked: whether it does, the setting, told at
  // the start and on every change.
  virtual void drawPointerInStills(bool /*on*/) {}
  // Where a still is the next frame the compositor paints once it has read
  // that windows of ours went (OwnWindows::whenServerCaughtUp), so that no
  // settling wait is needed: how long the compositor may go on painting
  // windows as they were before a change to them, while it waits for the
  // windows the change concerns to draw anew (sway holds a change until
  // they have, or a timeout passes). None where a still waits for the
  // screen to settle.
  virtual std::optional<std::chrono::milliseconds> changeHold() const { return std::nullopt; }

  // Where the desktop remembers whether the person lets Pictrove take stills
  // (a Wayland desktop's permission store): has it forget that answer, so
  // that the next still asks the person again. `done` runs on the GUI thread,
  // with the sentence why when the desktop couldn't forget; elsewhere there
  // is nothing to forget and it runs at once.
  virtual void forgetStillsAnswer(std::function<void(std::optional<std::string>)> done) { done(std::nullopt); }

  // Whether the desktop has a picker of its own in which the person chooses
  // a window, where Pictrove has no window list to pick from.
  virtual bool picksWindows() const { return false; }
  // Opens that picker: the picture of the window chosen, or none when the
  // person cancels. Runs `done` on the GUI thread.
  virtual void pickWindow(std::function<void(std::optional<GrabResult>)> done) { done(std::nullopt); }

  // The pointer in global points.
  virtual Point pointerLocation() = 0;

  // Whether grabbing works at all, tried on a single pixel.
  virtual bool probeGrab() = 0;

  // The primary display in the window system's own screen coordinates
  // (origin at the top-left of the whole screen, y down), where our windows
  // are placed.
  virtual Rect primaryScreenRect() = 0;

  // Whether a compositing manager runs, so that our windows can be
  // see-through over the live screen.
  virtual bool composites() { return false; }

  // The desktop's background picture as the root window shows it, cut to
  // `display`; none when the desktop publishes none.
  virtual std::optional<QImage> desktopPicture(const DisplayInfo&) { return std::nullopt; }

  // The process id of the program that owns this process's own windows is
  // this process; windows listed with it are ours.
  virtual std::int32_t ownPid() const = 0;

  // Whether the screen under these areas (the window system's screen
  // coordinates) shows only what the window system paints itself, such as
  // the desktop background or windows whose contents it keeps, so that a
  // window just taken off them needs no other program to redraw before a
  // grab. Answers false when unsure.
  virtual bool showsOnlyBackground(const std::vector<Rect>& areas) = 0;
};

}  // namespace pictrove
