#pragma once
// The desktop session as one object that hands out every facility that
// depends on it: one class per session type (Platform/X11/X11Desktop,
// Platform/Wayland/WaylandDesktop), made once at start by DesktopLoader, and
// a fake for tests. Nothing outside Platform names a session's own classes.
#include <memory>
#include <optional>
#include <string>

#include "Platform/DesktopAbilities.h"
#include "Platform/DesktopChoice.h"
#include "Platform/DesktopNotifications.h"
#include "Platform/FrameSource.h"
#include "Platform/InputSource.h"
#include "Platform/Keyboard.h"
#include "Platform/OwnWindows.h"
#include "Platform/PointerInput.h"

namespace pictrove {

class ClipboardReader;
class ClipboardWriter;
class DefaultsStore;
class DesktopKeyBindings;
class DropReader;
class HotkeyBackend;
class ScreenBackend;

class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  virtual DesktopKind kind() const = 0;

  virtual ScreenBackend& screen() = 0;
  virtual HotkeyBackend& hotkeys() = 0;
  virtual ClipboardWriter& clipboard() = 0;
  // What other programs copied, read without waiting on the GUI thread.
  virtual ClipboardReader& clipboardReader() = 0;
  // What another program's drag over a window of ours offers, read the same way.
  virtual DropReader& dropReader() = 0;
  virtual OwnWindows& ownWindows() = 0;
  using ShortcutWay = pictrove::ShortcutWay;
  // Where the shortcuts are the desktop's own bindings (ShortcutWay::desktopBindings),
  // what adds them to its settings.
  virtual DesktopKeyBindings* keyBindings() { return nullptr; }
  // The desktop's notification server; none where the session has none.
  virtual DesktopNotifications* notifications() { return nullptr; }

  // What this desktop can do, as it stands now (the desktop tells some of
  // it after the start): the one table every surface reads.
  virtual DesktopAbilities abilities() const = 0;

  // Made when a feature starts; each is the feature's own. A frame source
  // may keep what the desktop hands it for the next recording (a ScreenCast
  // restore token) in `settings`, used on the GUI thread only.
  virtual std::unique_ptr<FrameSource> makeFrameSource(DefaultsStore& settings) = 0;
  // Null where the desktop doesn't tell us.
  virtual std::unique_ptr<InputSource> makeInputSource() = 0;
  virtual std::unique_ptr<Keyboard> makeKeyboard() = 0;
  virtual std::unique_ptr<PointerInput> makePointerInput() = 0;

  // Whether recordings are made of the same pictures as stills, so that
  // refused stills refuse them too; false where the desktop shares its
  // screen for recordings apart (asking the person as one starts).
  virtual bool recordsFromStills() const { return true; }
  // Said once at start when the session limits what Pictrove sees.
  virtual std::optional<std::string> startNotice() const { return std::nullopt; }
};

}  // namespace pictrove
