#pragma once
// An X11 session: the X server's screen, key grabs, XInput2 and XTest, and
// the window manager's hints for our windows.
#include <memory>

#include "Platform/DesktopBackend.h"
#include "Platform/Linux/Clipboard/QtClipboardWriter.h"
#include "Platform/Linux/Notifications/FreedesktopNotifications.h"
#include "Platform/OwnWindows.h"
#include "Platform/X11/X11ClipboardOwner.h"
#include "Platform/X11/X11ClipboardReader.h"
#include "Platform/X11/X11DropReader.h"
#include "Platform/X11/X11HotkeyBackend.h"
#include "Platform/X11/X11ScreenBackend.h"

namespace pictrove {

class X11OwnWindows final : public OwnWindows {
 public:
  bool activate(QWindow& window, std::uint32_t pressTime) override;
  void showOnAllDesktops(QWindow& window) override;
  bool placesWindows() const override { return true; }
};

class X11Desktop final : public DesktopBackend {
 public:
  // None without an X server; `environment` tells whether it is XWayland,
  // `choice` which desktop it is.
  static std::unique_ptr<X11Desktop> connect(const DesktopChoice& choice, const Environment& environment);

  DesktopKind kind() const override { return DesktopKind::x11; }
  ScreenBackend& screen() override { return *screen_; }
  HotkeyBackend& hotkeys() override { return *hotkeys_; }
  ClipboardWriter& clipboard() override { return clipboard_; }
  ClipboardReader& clipboardReader() override { return reader_; }
  DropReader& dropReader() override { return drops_; }
  OwnWindows& ownWindows() override { return ownWindows_; }
  DesktopNotifications* notifications() override { return &notifications_; }
  std::unique_ptr<FrameSource> makeFrameSource(DefaultsStore&) override;
  std::unique_ptr<InputSource> makeInputSource() override;
  std::unique_ptr<Keyboard> makeKeyboard() override;
  std::unique_ptr<PointerInput> makePointerInput() override;
  DesktopAbilities abilities() const override;
  std::optional<std::string> startNotice() const override;

 private:
  X11Desktop() = default;
  std::unique_ptr<X11ScreenBackend> screen_;
  std::unique_ptr<X11HotkeyBackend> hotkeys_;
  // A screenshot's copy is served from its file by our own owner; the
  // other copies go through Qt's clipboard.
  X11ClipboardOwner owner_;
  QtClipboardWriter clipboard_{&owner_};
  X11ClipboardReader reader_;
  X11DropReader drops_;
  X11OwnWindows ownWindows_;
  // Cards are our own windows here: no server is started just to be asked.
  FreedesktopNotifications notifications_{FreedesktopNotifications::Probe::runningServerOnly};
  bool underWayland_ = false;
  DesktopNames names_;
};

}  // namespace pictrove
