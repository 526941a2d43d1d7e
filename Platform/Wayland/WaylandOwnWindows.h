#pragma once
// Implements OwnWindows (Platform/OwnWindows.h).
// Our windows on a Wayland desktop: it places them, and gives the focus to
// a window only as the person's own action allows.
#include <memory>

#include "Platform/OwnWindows.h"
#include "Platform/Wayland/Plasma/KWinWindowPlaces.h"
#include "Platform/Wayland/XdgActivation.h"
#include "Platform/Wayland/wlroots/SwayWindowPlaces.h"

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
  // Where KWin runs our script (KDE Plasma), it keeps the windows asked for.
  void keepThroughKWin(const QString& script);
  // On sway, through its IPC socket at `socket`.
  void keepThroughSway(const std::string& socket);
  bool keepsWindowsInPlace() const override { return (kwin_ && kwin_->running()) || (sway_ && sway_->running()); }
  // The windows KWin's script reported last, where it runs; none elsewhere.
  std::optional<std::vector<KWinWindow>> kwinWindows() const {
    return kwin_ ? kwin_->windows() : std::nullopt;
  }
  bool keepInPlace(QWindow& window, const QRect& frame, ScreenCorner corner) override;
  // Through KWin's script, where it keeps the window.
  bool setsAside(const QWindow& window) const override { return kwin_ && kwin_->keeps(window); }
  void setAside(const std::vector<QWindow*>& windows, std::function<void(bool)> done) override;
  void bringBack(const std::vector<QWindow*>& windows) override;

 private:
  XdgActivation activation_;
  std::unique_ptr<KWinWindowPlaces> kwin_;
  std::unique_ptr<SwayWindowPlaces> sway_;
};

}  // namespace pictrove
