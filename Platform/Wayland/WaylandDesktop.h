#pragma once
// Part of the DesktopBackend (Platform/DesktopBackend.h) of Wayland desktops.
// A Wayland session: stills from the compositor where it hands them over
// (screencopy), else the Screenshot portal (KWin's own screenshot service on
// Plasma, where it grants it), recordings from the ScreenCast portal and
// PipeWire, shortcuts the way each desktop binds them (Plasma's shortcut
// service, GNOME's own key bindings, the GlobalShortcuts portal elsewhere),
// and no window list, pointer position or global input, which Wayland keeps
// from other programs. The one place that picks each desktop's own parts
// (wlroots/, GNOME/, Plasma/, XWayland's clipboard); what every Wayland
// desktop shares knows them only by their interfaces.
#include <memory>

#include "Platform/DesktopBackend.h"
#include "Platform/DesktopKeyBindings.h"
#include "Platform/DropReader.h"
#include "Platform/Linux/Clipboard/FirstOfferedSelection.h"
#include "Platform/Linux/Clipboard/QtClipboardWriter.h"
#include "Platform/Linux/Notifications/FreedesktopNotifications.h"
#include "Platform/Wayland/Portals/PortalBackends.h"
#include "Platform/Wayland/WaylandClipboardReader.h"
#include "Platform/Wayland/WaylandClipboardWriter.h"
#include "Platform/Wayland/WaylandOwnWindows.h"
#include "Platform/Wayland/WaylandScreenBackend.h"

namespace pictrove {

class DataControlSelection;
class FocusedSelection;
class KWinWindowPlaces;
class PlasmaScreenBackend;
class WaylandHotkeyBackend;

class WaylandDesktop final : public DesktopBackend {
 public:
  // None without a Wayland display.
  static std::unique_ptr<WaylandDesktop> connect(const DesktopChoice& choice, const Environment& environment);
  ~WaylandDesktop() override;

  DesktopKind kind() const override { return DesktopKind::wayland; }
  ScreenBackend& screen() override;
  HotkeyBackend& hotkeys() override { return *hotkeys_; }
  ClipboardWriter& clipboard() override { return focusedClipboard_; }
  ClipboardReader& clipboardReader() override { return *reader_; }
  DropReader& dropReader() override { return drops_; }
  OwnWindows& ownWindows() override { return ownWindows_; }
  DesktopNotifications* notifications() override { return &notifications_; }
  std::unique_ptr<FrameSource> makeFrameSource(DefaultsStore& settings) override;
  std::unique_ptr<InputSource> makeInputSource() override { return nullptr; }
  std::unique_ptr<Keyboard> makeKeyboard() override;
  std::unique_ptr<PointerInput> makePointerInput() override;
  DesktopAbilities abilities() const override;
  // Recordings go through the ScreenCast portal, which asks on its own.
  bool recordsFromStills() const override { return false; }
  DesktopKeyBindings* keyBindings() override { return keyBindings_.get(); }

 private:
  WaylandDesktop();
  // Where the compositor offers it (wlroots), the clipboard is set without
  // a window of ours in front.
  std::unique_ptr<DataControlSelection> selection_;
  // Elsewhere (GNOME), while a window of ours has the keyboard, with a serial
  // the compositor accepts.
  std::unique_ptr<FocusedSelection> focusedSelection_;
  FirstOfferedSelection selections_;
  std::unique_ptr<WaylandScreenBackend> screen_;
  // On Plasma: KWin's own stills, the portal's where KWin refuses.
  std::unique_ptr<PlasmaScreenBackend> plasmaScreen_;
  std::unique_ptr<HotkeyBackend> hotkeys_;
  ShortcutWay way_ = ShortcutWay::byHand;
  DesktopNames names_;
  // Where the shortcuts go through the portal: taken only where it is there.
  WaylandHotkeyBackend* portalHotkeys_ = nullptr;
  std::unique_ptr<DesktopKeyBindings> keyBindings_;
  QtClipboardWriter clipboard_;
  WaylandClipboardWriter focusedClipboard_;
  // Made with the session, which tells whether it has XWayland.
  std::unique_ptr<WaylandClipboardReader> reader_;
  // Qt's own: the drag's offer is Qt's alone, in classes Qt doesn't publish.
  QtDropReader drops_;
  WaylandOwnWindows ownWindows_;
  // On Plasma, what keeps our windows in place, which also lists the open ones.
  KWinWindowPlaces* kwin_ = nullptr;
  FreedesktopNotifications notifications_;
  PortalBackends portalBackends_;
};

}  // namespace pictrove
