#pragma once
// Part of the OwnWindows (Platform/OwnWindows.h) of Wayland desktops.
// A desktop's own way to keep windows of ours where we ask, where a Wayland
// window can't place itself (the Quick Access cards): its window manager's
// script (KWin) or IPC (sway). Nothing is promised until the desktop has
// answered.
#include <functional>
#include <vector>

#include <QRect>

#include "Core/Base/ScreenCorner.h"

class QWindow;

namespace pictrove {

class WindowKeeper {
 public:
  virtual ~WindowKeeper() = default;

  // Reaches the desktop; nothing where it doesn't answer.
  virtual void start() = 0;
  // Whether the desktop answered: it follows what we ask from now on.
  virtual bool running() const = 0;
  // Keeps `window` at `frame`, in Qt's global coordinates, laid out from
  // the screen's `corner`.
  virtual void keep(QWindow& window, const QRect& frame, ScreenCorner corner) = 0;

  // For a capture, kept windows go out of sight without being unmapped,
  // where the desktop can take them aside: whether `window` is one it takes.
  virtual bool setsAside(const QWindow&) const { return false; }
  // `done(true)` once the desktop has the `windows` aside, `done(false)`
  // when it didn't say so in time or can't (they are then the caller's to
  // hide).
  virtual void setAside(const std::vector<QWindow*>&, std::function<void(bool)> done) { done(false); }
  // Puts back what setAside took out.
  virtual void bringBack(const std::vector<QWindow*>&) {}
};

}  // namespace pictrove
