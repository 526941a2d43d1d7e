#include "Platform/Wayland/WaylandDesktop.h"

#include <QGuiApplication>

#include "Platform/FrameSource.h"
#include "Platform/Keyboard.h"
#include "Platform/Linux/KeyBindings/GnomeKeyBindings.h"
#include "Platform/PointerInput.h"
#include "Platform/Wayland/PipeWire/PipeWireFrameSource.h"
#include "Platform/Wayland/Plasma/PlasmaHotkeyBackend.h"
#include "Platform/X11/X11ClipboardReader.h"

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
  desktop->focusedSelection_.prepare();
  // The one place that decides how other programs' copies are read.
  desktop->reader_ = std::make_unique<WaylandClipboardReader>(
      desktop->selection_.get(),
      environment("DISPLAY") ? std::make_unique<X11ClipboardReader>() : std::unique_ptr<X11ClipboardReader>());
  desktop->screen_ = std::make_unique<WaylandScreenBackend>(picksWindows(environment), changeHold(environment));
  // The one place that decides how shortcuts reach Pictrove on each desktop.
  // Plasma: its own shortcut service, as its programs do (its portal's
  // BindShortcuts binds nothing and opens System Settings at every start).
  // GNOME: its custom key bindings, running the launcher's actions. Others:
  // the GlobalShortcuts portal where there is one, else the compositor's
  // bindings the person writes (sway's configuration).
  const std::string refusal = "A Wayland desktop doesn't let programs take shortcuts for themselves.";
  if (isDesktop(environment, "KDE")) {
    desktop->hotkeys_ = std::make_unique<PlasmaHotkeyBackend>();
    desktop->way_ = ShortcutWay::taken;
    desktop->plasma_ = true;
    // Its window manager keeps the cards in their corner, through a script
    // of ours it runs (Qt 6 has no layer-shell here).
    desktop->ownWindows_.keepThroughKWin(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/Resources/KWin/place-windows.js"));
    // Its stills come from KWin itself where KWin grants its screenshot
    // service to this program (an installed Pictrove), else from the portal.
    WaylandDesktop* d = desktop.get();
    desktop->plasmaScreen_ = std::make_unique<PlasmaScreenBackend>(
        *desktop->screen_, [d] { return d->ownWindows_.kwinWindows(); });
    desktop->plasmaScreen_->ask();
  } else if (isGnome(environment)) {
    desktop->hotkeys_ = std::make_unique<WaylandHotkeyBackend>(refusal, WaylandHotkeyBackend::PortalUse::unused);
    desktop->keyBindings_ = GnomeKeyBindings::open();
    desktop->way_ = desktop->keyBindings_ ? ShortcutWay::desktopBindings : ShortcutWay::byHand;
  } else {
    // sway floats and places our cards as its IPC asks.
    if (auto socket = environment("SWAYSOCK"); socket && isDesktop(environment, "sway"))
      desktop->ownWindows_.keepThroughSway(*socket);
    auto portal = std::make_unique<WaylandHotkeyBackend>(refusal, WaylandHotkeyBackend::PortalUse::asked);
    desktop->portalHotkeys_ = portal.get();
    desktop->hotkeys_ = std::move(portal);
    desktop->way_ = ShortcutWay::taken;
  }
  return desktop;
}

DesktopBackend::ShortcutWay WaylandDesktop::shortcutWay() const {
  if (portalHotkeys_ != nullptr && portalHotkeys_->portal() != WaylandHotkeyBackend::Offer::present)
    return ShortcutWay::byHand;
  return way_;
}

std::unique_ptr<FrameSource> WaylandDesktop::makeFrameSource(DefaultsStore& settings) {
  return std::make_unique<PipeWireFrameSource>(settings);
}

std::unique_ptr<Keyboard> WaylandDesktop::makeKeyboard() { return std::make_unique<NoKeyboard>(); }

std::unique_ptr<PointerInput> WaylandDesktop::makePointerInput() { return std::make_unique<NoPointerInput>(); }

std::optional<std::string> WaylandDesktop::withheld(DesktopAbility ability) const {
  // Plasma's stills from KWin itself, or why they come from its portal.
  const bool kwinShots = plasmaScreen_ && plasmaScreen_->grant() == PlasmaScreenBackend::Grant::granted;
  std::string portalWhy;
  if (plasmaScreen_ && plasmaScreen_->grant() == PlasmaScreenBackend::Grant::absent)
    portalWhy = "This KWin has no screenshot service of its own, so Pictrove's screenshots go through Plasma's "
                "screenshot portal. ";
  else if (plasmaScreen_ && plasmaScreen_->grant() == PlasmaScreenBackend::Grant::refused)
    portalWhy = "KWin takes screenshots itself only for an installed Pictrove, whose launcher entry names KWin's "
                "screenshot service; this copy isn't installed, so its screenshots go through Plasma's screenshot "
                "portal. ";
  switch (ability) {
    case DesktopAbility::windowList:
      return "A Wayland desktop doesn't tell other programs which windows are open or where they are.";
    case DesktopAbility::pointerPosition:
      return "A Wayland desktop doesn't tell other programs where the pointer is.";
    case DesktopAbility::pointerDrawn:
      // KWin draws it in itself, where it is.
      if (kwinShots) return std::nullopt;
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
    case DesktopAbility::windowShadow:
      // Plasma's screenshot portal takes no mode to open in: its dialog opens
      // on the full screen, and these are its own steps to a window.
      if (kwinShots)
        return "Here Capture Window takes the active window as KWin draws it, with its frame, so Pictrove can't "
               "keep or drop its shadow.";
      if (plasma_)
        return portalWhy + "Here Capture Window opens KDE Plasma's own screenshot dialog, which can't be opened on a window: "
               "choose Active Window as its Area, press Take, click the window, then Save. Plasma takes the window "
               "as it draws it, so Pictrove can't keep or drop its shadow.";
      if (screen_ && screen_->picksWindows())
        return "Here the desktop's own picker takes the window as it draws it, so Pictrove can't keep or drop its "
               "shadow.";
      return "This desktop has no window picker for other programs: Capture Window takes an area you drag over the "
             "window, without its shadow.";
    case DesktopAbility::windowPadding:
      if (screen_ && screen_->picksWindows()) return std::nullopt;
      return "This desktop has no window picker for other programs, so Capture Window takes an area you drag and "
             "adds no padding around it.";
    case DesktopAbility::pointerLeftOut:
      if (!plasma_ || kwinShots) return std::nullopt;
      return portalWhy + "Plasma's screenshot portal always draws the pointer in, whatever this setting says; for a "
             "window capture, untick \"Include cursor pointer\" in its dialog.";
  }
  return std::nullopt;
}

}  // namespace pictrove
