#pragma once
// Implements ScreenBackend (Platform/ScreenBackend.h).
// The screen on KDE Plasma: stills from KWin's own screenshot service, with
// the pointer as the setting says and no dialog: every output for the full
// screen and the area picker's frozen picture, the active window for Capture
// Window, a window KWin's script of ours lists for an agent's window by name.
// Where KWin doesn't grant its service (a bundle nobody installed: no
// installed launcher entry names it), everything goes to `portal`, Plasma's
// screenshot portal, as on other Wayland desktops.
#include <QDBusConnection>
#include <QImage>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/ScreenBackend.h"
#include "Platform/Wayland/Plasma/KWinScreenshot.h"
#include "Platform/Wayland/Plasma/KWinWindowList.h"

namespace pictrove {

class PlasmaScreenBackend final : public ScreenBackend {
 public:
  enum class Grant { unknown, granted, refused, absent };

  // `windows`: what KWin's script reported last, none before it has.
  PlasmaScreenBackend(ScreenBackend& portal, std::function<std::optional<std::vector<KWinWindow>>()> windows,
                      QDBusConnection bus = QDBusConnection::sessionBus());

  // Asks KWin once, without a picture, whether it grants its service; then
  // runs `known` (on the GUI thread). Until then `grant` is unknown.
  void ask(std::function<void()> known = nullptr);
  Grant grant() const { return grant_; }

  std::vector<DisplayInfo> displays() override { return portal_.displays(); }
  // Other programs' normal windows, as the script reported them; none where
  // KWin takes no window pictures for us.
  std::vector<WindowCandidate> windowsFrontToBack() override;
  GrabResult grabDisplay(const DisplayInfo& display, bool showCursor) override;
  GrabResult grabWindow(std::uint32_t windowId, bool shadow) override;
  Point pointerLocation() override { return portal_.pointerLocation(); }
  bool probeGrab() override { return grant_ == Grant::granted || portal_.probeGrab(); }
  Rect primaryScreenRect() override { return portal_.primaryScreenRect(); }
  bool composites() override { return true; }
  std::int32_t ownPid() const override { return portal_.ownPid(); }
  bool showsOnlyBackground(const std::vector<Rect>& areas) override { return portal_.showsOnlyBackground(areas); }
  void takeStill(std::function<void()> ready) override;
  void takeWindowStill(std::uint32_t windowId, bool shadow, std::function<void()> ready) override;
  void drawPointerInStills(bool on) override { pointer_ = on; }
  std::optional<std::chrono::milliseconds> changeHold() const override { return portal_.changeHold(); }
  void forgetStillsAnswer(std::function<void(std::optional<std::string>)> done) override {
    portal_.forgetStillsAnswer(std::move(done));
  }
  // KWin's active window, or the portal's dialog where KWin refuses.
  bool picksWindows() const override { return true; }
  void pickWindow(std::function<void(std::optional<GrabResult>)> done) override;

 private:
  // Whether the next picture is KWin's to take.
  bool fromKWin() const { return grant_ == Grant::granted || grant_ == Grant::unknown; }
  // What KWin's answer says of its grant, kept in `grant_`; true when it
  // refuses, and the picture must come from the portal.
  bool heard(KWinScreenshot::Outcome outcome);
  bool refusedBy(const KWinScreenshot::Result& result);
  std::optional<KWinWindow> reported(std::uint32_t windowId) const;
  void stillsTaken();

  ScreenBackend& portal_;
  std::function<std::optional<std::vector<KWinWindow>>()> windows_;
  KWinScreenshot kwin_;
  Grant grant_ = Grant::unknown;
  bool pointer_ = false;
  // The stills of the last takeStill by display id, or why there are none.
  std::map<std::uint32_t, GrabbedImage> stills_;
  std::optional<CaptureError> failure_;
  bool portalStills_ = false;  // the last still came from the portal
  std::vector<std::function<void()>> waiting_;
  // The window of the last takeWindowStill and its picture.
  std::optional<std::pair<std::uint32_t, GrabResult>> window_;
};

}  // namespace pictrove
