#include "Platform/Wayland/WaylandDesktop.h"

#include <QGuiApplication>

#include "Platform/FrameSource.h"
#include "Platform/Keyboard.h"
#include "Platform/Linux/KeyBindings/GnomeKeyBindings.h"
#include "Platform/PointerInput.h"
#include "Platform/Wayland/GNOME/FocusedSelection.h"
#include "Platform/Wayland/PipeWire/PipeWireFrameSource.h"
#include "Platform/Wayland/Plasma/KWinWindowPlaces.h"
#include "Platform/Wayland/Plasma/PlasmaHotkeyBackend.h"
#include "Platform/Wayland/Plasma/PlasmaScreenBackend.h"
#include "Platform/Wayland/Portals/WaylandHotkeyBackend.h"
#include "Platform/Wayland/wlroots/DataControlSelection.h"
#include "Platform/Wayland/wlroots/ScreencopyStill.h"
#include "Platform/Wayland/wlroots/SwayWindowPlaces.h"
#include "Platform/X11/X11ClipboardReader.h"

namespace pictrove {

namespace {

// sway applies a change to its windows once each window it concerns has
// drawn anew, or after its transaction timeout (200 ms unless set
// otherwise), and paints the screen as it was until then; 100 ms more for
// the painting on a busy machine (two frames were seen to be too few).
std::optional<std::chrono::milliseconds> changeHold(const DesktopAbilities& desktop) {
  if (!desktop.sway()) return std::nullopt;
  return std::chrono::milliseconds(200 + 100);
}

KWinStills stillsOf(const PlasmaScreenBackend* plasma) {
  if (plasma == nullptr) return KWinStills::none;
  switch (plasma->grant()) {
    case PlasmaScreenBackend::Grant::unknown: return KWinStills::unknown;
    case PlasmaScreenBackend::Grant::granted: return KWinStills::granted;
    case PlasmaScreenBackend::Grant::refused: return KWinStills::refused;
    case PlasmaScreenBackend::Grant::absent: return KWinStills::absent;
  }
  return KWinStills::unknown;
}

}  // namespace

WaylandDesktop::WaylandDesktop()
    : selection_(DataControlSelection::connect()),
      focusedSelection_(std::make_unique<FocusedSelection>()),
      selections_(selection_.get(), focusedSelection_.get()),
      clipboard_(&selections_),
      focusedClipboard_(clipboard_, [this] { return !selection_ || !selection_->offered(); }) {}

WaylandDesktop::~WaylandDesktop() = default;

ScreenBackend& WaylandDesktop::screen() {
  if (plasmaScreen_) return *plasmaScreen_;
  return *screen_;
}

std::unique_ptr<WaylandDesktop> WaylandDesktop::connect(const DesktopChoice& choice, const Environment& environment) {
  // Qt's own connection, made with the application: ours are its windows.
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
  std::unique_ptr<WaylandDesktop> desktop(new WaylandDesktop);
  desktop->names_ = choice.desktop;
  // Which desktop this is, for its own ways below.
  const DesktopAbilities named = DesktopAbilities::of({.session = DesktopKind::wayland, .names = choice.desktop});
  desktop->ownWindows_.prepare();
  desktop->focusedSelection_->prepare();
  // The one place that decides how other programs' copies are read.
  desktop->reader_ = std::make_unique<WaylandClipboardReader>(
      desktop->selection_.get(),
      environment("DISPLAY") ? std::make_unique<X11ClipboardReader>() : std::unique_ptr<ClipboardReader>());
  // The compositor's own stills first: those that have none say so once.
  desktop->screen_ = std::make_unique<WaylandScreenBackend>(
      named.picksWindows(), changeHold(named),
      [](const std::vector<Output>& layout, std::stop_token stop) { return ScreencopyStill::take(layout, stop); });
  // The one place that decides how shortcuts reach Pictrove on each desktop.
  // Plasma: its own shortcut service, as its programs do (its portal's
  // BindShortcuts binds nothing and opens System Settings at every start).
  // GNOME: its custom key bindings, running the launcher's actions. Others:
  // the GlobalShortcuts portal where there is one, else the compositor's
  // bindings the person writes (sway's configuration).
  const std::string refusal = "A Wayland desktop doesn't let programs take shortcuts for themselves.";
  if (named.plasma()) {
    desktop->hotkeys_ = std::make_unique<PlasmaHotkeyBackend>();
    desktop->way_ = ShortcutWay::taken;
    // Its window manager keeps the cards in their corner, through a script
    // of ours it runs (Qt 6 has no layer-shell here).
    auto kwin = std::make_unique<KWinWindowPlaces>(QCoreApplication::applicationDirPath() +
                                                   QStringLiteral("/Resources/KWin/place-windows.js"));
    desktop->kwin_ = kwin.get();
    desktop->ownWindows_.keepThrough(std::move(kwin));
    // Its stills come from KWin itself where KWin grants its screenshot
    // service to this program (an installed Pictrove), else from the portal.
    // The script that keeps our windows lists the others.
    desktop->plasmaScreen_ = std::make_unique<PlasmaScreenBackend>(
        *desktop->screen_, [kwin = desktop->kwin_] { return kwin->windows(); });
    desktop->plasmaScreen_->ask();
  } else if (named.gnome()) {
    desktop->hotkeys_ = std::make_unique<WaylandHotkeyBackend>(refusal, WaylandHotkeyBackend::PortalUse::unused);
    desktop->keyBindings_ = GnomeKeyBindings::open();
    desktop->way_ = desktop->keyBindings_ ? ShortcutWay::desktopBindings : ShortcutWay::byHand;
  } else {
    // sway floats and places our cards as its IPC asks.
    if (auto socket = environment("SWAYSOCK"); socket && named.sway())
      desktop->ownWindows_.keepThrough(std::make_unique<SwayWindowPlaces>(*socket));
    auto portal = std::make_unique<WaylandHotkeyBackend>(refusal, WaylandHotkeyBackend::PortalUse::asked);
    desktop->portalHotkeys_ = portal.get();
    desktop->hotkeys_ = std::move(portal);
    desktop->way_ = ShortcutWay::taken;
  }
  return desktop;
}

DesktopAbilities WaylandDesktop::abilities() const {
  // Where the shortcuts go through the portal: taken only where it is there.
  ShortcutWay shortcuts = way_;
  if (portalHotkeys_ != nullptr && portalHotkeys_->portal() != WaylandHotkeyBackend::Offer::present)
    shortcuts = ShortcutWay::byHand;
  return DesktopAbilities::of({.session = DesktopKind::wayland,
                               .names = names_,
                               .shortcuts = shortcuts,
                               .kwin = stillsOf(plasmaScreen_.get()),
                               .cards = {.placesWindows = ownWindows_.placesWindows(),
                                         .notificationsWithActions = notifications_.showsPicturesAndActions(),
                                         .keepsWindowsInPlace = ownWindows_.keepsWindowsInPlace()}});
}

std::unique_ptr<FrameSource> WaylandDesktop::makeFrameSource(DefaultsStore& settings) {
  return std::make_unique<PipeWireFrameSource>(settings);
}

std::unique_ptr<Keyboard> WaylandDesktop::makeKeyboard() { return std::make_unique<NoKeyboard>(); }

std::unique_ptr<PointerInput> WaylandDesktop::makePointerInput() { return std::make_unique<NoPointerInput>(); }

}  // namespace pictrove
