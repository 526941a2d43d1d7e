#include "Platform/Wayland/WaylandDesktop.h"

#include <QGuiApplication>

#include "Platform/FrameSource.h"
#include "Platform/Keyboard.h"
#include "Platform/Linux/KeyBindings/GnomeKeyBindings.h"
#include "Platform/PointerInput.h"
#include "Platform/Wayland/PipeWireFrameSource.h"

namespace pictrove {

namespace {

bool isDesktop(const Environment& environment, const char* name) {
  // A list: "ubuntu:GNOME".
  std::string desktops = ":" + environment("XDG_CURRENT_DESKTOP").value_or("") + ":";
  return desktops.find(":" + std::string(name) + ":") != std::string::npos;
}

bool isGnome(const Environment& environment) { return isDesktop(environment, "GNOME"); }

// Desktops whose Screenshot portal lets the person choose a window.
bool picksWindows(const Environment& environment) { return isGnome(environment) || isDesktop(environment, "KDE"); }

// sway applies a change to its windows once each window it concerns has
// drawn anew, or after its transaction timeout (200 ms unless set
// otherwise), and paints the screen as it was until then; 100 ms more for
// the painting on a busy machine (two frames were seen to be too few).
std::optional<std::chrono::milliseconds> changeHold(const Environment& environment) {
  if (!isDesktop(environment, "sway")) return std::nullopt;
  return std::chrono::milliseconds(200 + 100);
}

}  // namespace

std::unique_ptr<WaylandDesktop> WaylandDesktop::connect(const Environment& environment) {
  // Qt's own connection, made with the application: ours are its windows.
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
  std::unique_ptr<WaylandDesktop> desktop(new WaylandDesktop);
  desktop->ownWindows_.prepare();
  desktop->screen_ = std::make_unique<WaylandScreenBackend>(picksWindows(environment), changeHold(environment));
  desktop->hotkeys_ = std::make_unique<WaylandHotkeyBackend>(
      "A Wayland desktop doesn't let programs take shortcuts for themselves.");
  // GNOME's own shortcuts run the launcher's actions where the portal isn't there.
  if (isGnome(environment)) desktop->keyBindings_ = GnomeKeyBindings::open();
  return desktop;
}

DesktopBackend::ShortcutWay WaylandDesktop::shortcutWay() const {
  if (hotkeys_->portal() == WaylandHotkeyBackend::Offer::present) return ShortcutWay::taken;
  return keyBindings_ ? ShortcutWay::desktopBindings : ShortcutWay::byHand;
}

std::unique_ptr<FrameSource> WaylandDesktop::makeFrameSource(DefaultsStore& settings) {
  return std::make_unique<PipeWireFrameSource>(settings);
}

std::unique_ptr<Keyboard> WaylandDesktop::makeKeyboard() { return std::make_unique<NoKeyboard>(); }

std::unique_ptr<PointerInput> WaylandDesktop::makePointerInput() { return std::make_unique<NoPointerInput>(); }

std::optional<std::string> WaylandDesktop::withheld(DesktopAbility ability) const {
  switch (ability) {
    case DesktopAbility::windowList:
      return "A Wayland desktop doesn't tell other programs which windows are open or where they are.";
    case DesktopAbility::pointerPosition:
      return "A Wayland desktop doesn't tell other programs where the pointer is.";
    case DesktopAbility::globalInput:
      return "A Wayland desktop doesn't let other programs see clicks and key presses meant for other windows.";
    case DesktopAbility::postedInput:
      return "A Wayland desktop doesn't let other programs scroll or type for you.";
    case DesktopAbility::windowPlacement:
      return "A Wayland desktop places windows itself, so Pictrove can't put them at a corner of the screen.";
    case DesktopAbility::windowStacking:
      return "A Wayland desktop decides how windows stack, so Pictrove can't keep a copy of the wallpaper under the "
             "other windows to hide the desktop icons.";
    case DesktopAbility::elementPositions:
      return "On a Wayland desktop, accessibility doesn't say where buttons and panels are on the screen.";
    case DesktopAbility::cleanCapture:
      return "A Wayland desktop's screenshot shows the screen as it is, so windows can't be left out of it.";
  }
  return std::nullopt;
}

}  // namespace pictrove
