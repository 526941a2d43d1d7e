#pragma once
// Implements OwnWindows (Platform/OwnWindows.h).
// Our windows on a Wayland desktop: it places them, unless a way of its own
// keeps them where we ask (WindowKeeper), and gives the focus to a window
// only as the person's own action allows.
#include <memory>

#include "Platform/OwnWindows.h"
#include "Platform/Wayland/WindowKeeper.h"
#include "Platform/Wayland/XdgActivation.h"

namespace pictrove {

class WaylandOwnWindows final : public OwnWindows {
 public:
  bool activate(QWindow& window, std::uint32_t pressTime) override;
  // Workspaces are the desktop's: a window stays where it was opened.
  void showOnAllDesktops(QWindow&) override {}
  bool placesWindows() const override { return false; }
  bool redrawsWhenExposed() const override { return true; }
  // A sync on Qt's own connection: the compositor answers it once it has
  // read everything sent before on that connection.
  bool whenServerCaughtUp(const std::function<void()>& then) override;
  // Ready for tokens once Qt's connection is up.
  void prepare() { activation_.prepare(); }
  // Through an activation token made from the person's last use of `from`.
  void passFocusOn(QWindow& from) override { activation_.passOn(from); }
  // Where the desktop has a way to keep the windows asked for (KWin's
  // script, sway's IPC); started here.
  void keepThrough(std::unique_ptr<WindowKeeper> keeper);
  bool keepsWindowsInPlace() const override { return keeper_ && keeper_->running(); }
  bool keepInPlace(QWindow& window, const QRect& frame, ScreenCorner corner) override;
  bool setsAside(const QWindow& window) const override { return keeper_ && keeper_->setsAside(window); }
  void setAside(const std::vector<QWindow*>& windows, std::function<void(bool)> done) override;
  void bringBack(const std::vector<QWindow*>& windows) override;

 private:
  XdgActivation activation_;
  std::unique_ptr<WindowKeeper> keeper_;
};

}  // namespace pictrove
