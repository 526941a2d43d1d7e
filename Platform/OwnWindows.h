#pragma once
// What the window system lets us do with our own windows: take the focus
// for one the person just asked for, keep one on every workspace, put one
// where we say, and know when the server has taken in that one went.
#include <cstdint>
#include <functional>
#include <vector>

#include "Core/Base/ScreenCorner.h"

class QRect;
class QWindow;

namespace pictrove {

class OwnWindows {
 public:
  virtual ~OwnWindows() = default;
  // Asks for the keyboard focus as of the key press at `pressTime` (the
  // hot key backend's; 0: now). False when it can't be asked.
  virtual bool activate(QWindow& window, std::uint32_t pressTime) = 0;
  // Keeps the window on every workspace; nothing where there is no way.
  virtual void showOnAllDesktops(QWindow& window) = 0;
  // Whether a window goes where it is put; otherwise the desktop places it
  // and a window over a whole display is shown full screen on it.
  virtual bool placesWindows() const = 0;
  // Whether keepInPlace() is followed where placesWindows() is false: the
  // desktop keeps such a window where we ask, above the others, off its
  // task bar and without taking the keyboard.
  virtual bool keepsWindowsInPlace() const { return false; }
  // Asks for `window`'s frame at `frame` (global points) before and while it
  // shows; its title becomes the desktop's name for it. `corner`: the
  // screen's corner the frame was laid out from, whose edges it keeps its
  // distances to where the desktop's panels take part of the screen. False
  // where that can't be asked: the window is then the caller's to move.
  virtual bool keepInPlace(QWindow& /*window*/, const QRect& /*frame*/, ScreenCorner /*corner*/) { return false; }
  // Whether the desktop can take `window`, one it keeps in place, out of
  // sight for a capture without it being unmapped: unmapped, it would be
  // placed anew where the desktop puts new windows as it came back.
  virtual bool setsAside(const QWindow& /*window*/) const { return false; }
  // Takes `windows` (each one setsAside answers true for) out of sight;
  // `done(true)` once the desktop shows them gone, `done(false)` when it
  // can't say so in time: they are then the caller's to hide.
  virtual void setAside(const std::vector<QWindow*>& /*windows*/, std::function<void(bool)> done) { done(false); }
  // Brings back what setAside took out, each where it is kept.
  virtual void bringBack(const std::vector<QWindow*>& /*windows*/) {}
  // Whether a window has to draw itself anew each time the window system
  // exposes it, even unchanged: a Wayland compositor takes the answer to
  // the state it sent a window only with the window's next frame, and sway
  // holds every change to the screen until the windows it concerns have
  // answered, or a timeout passes.
  virtual bool redrawsWhenExposed() const { return false; }
  // Runs `then` on the GUI thread once the display server has read every
  // request sent to it so far, windows of ours hidden just now among them:
  // true. False where that can't be known; `then` is then dropped.
  virtual bool whenServerCaughtUp(const std::function<void()>& /*then*/) { return false; }
  // The person just used `from`, a window of ours that is about to go: the
  // window of ours that opens next, within a few seconds, comes to the front
  // on that use. Nothing where the desktop brings a new window forward anyway.
  virtual void passFocusOn(QWindow& /*from*/) {}
};

}  // namespace pictrove
