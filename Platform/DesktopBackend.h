#pragma once
// The desktop session as one object that hands out every facility that
// depends on it: one class per session type (Platform/X11/X11Desktop,
// Platform/Wayland/WaylandDesktop), made once at start by DesktopLoader, and
// a fake for tests. Nothing outside Platform names a session's own classes.
#include <memory>
#include <optional>
#include <string>

#include "Core/QuickAccess/CardWay.h"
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
class HotkeyBackend;
class ScreenBackend;

// What a feature may need that a desktop can withhold.
enum class DesktopAbility {
  windowList,        // other programs' windows, their places and the one in front
  pointerPosition,   // where the pointer is over other programs' windows
  globalInput,       // clicks and key presses that go to other programs
  postedInput,       // scrolling and typing for the person
  windowPlacement,   // our windows at a place of our choosing
  windowStacking,    // a window of ours kept below every other one
  elementPositions,  // where accessibility's elements are on the screen
  cleanCapture,      // a still that leaves chosen windows out
  pointerLeftOut,    // a still without the pointer in it
  pointerDrawn,      // a still with the pointer drawn in where it is
  windowShadow,      // a window capture with or without its shadow, as asked
  windowPadding,     // a window capture taken by itself, with padding around it
};

class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  virtual DesktopKind kind() const = 0;

  virtual ScreenBackend& screen() = 0;
  virtual HotkeyBackend& hotkeys() = 0;
  virtual ClipboardWriter& clipboard() = 0;
  // What other programs copied, read without waiting on the GUI thread.
  virtual ClipboardReader& clipboardReader() = 0;
  virtual OwnWindows& ownWindows() = 0;
  // How global shortcuts reach Pictrove here.
  enum class ShortcutWay {
    taken,            // the hot key backend takes them
    desktopBindings,  // keyBindings() adds them to the desktop's own settings
    byHand,           // the person binds the launcher's commands themselves
  };
  virtual ShortcutWay shortcutWay() const { return ShortcutWay::taken; }
  virtual DesktopKeyBindings* keyBindings() { return nullptr; }
  // The desktop's notification server; none where the session has none.
  virtual DesktopNotifications* notifications() { return nullptr; }

  // How a new capture's card shows on this desktop, for the cards, the
  // windows that must stand above them and the settings that describe them.
  CardWay cardWay() {
    DesktopNotifications* server = notifications();
    return chooseCardWay({ownWindows().placesWindows(), server != nullptr && server->showsPicturesAndActions(),
                          ownWindows().keepsWindowsInPlace()});
  }

  // Made when a feature starts; each is the feature's own. A frame source
  // may keep what the desktop hands it for the next recording (a ScreenCast
  // restore token) in `settings`, used on the GUI thread only.
  virtual std::unique_ptr<FrameSource> makeFrameSource(DefaultsStore& settings) = 0;
  // Null where the desktop doesn't tell us.
  virtual std::unique_ptr<InputSource> makeInputSource() = 0;
  virtual std::unique_ptr<Keyboard> makeKeyboard() = 0;
  virtual std::unique_ptr<PointerInput> makePointerInput() = 0;

  // The one sentence, in the person's words, saying why this desktop
  // doesn't allow what a feature needs; none where it does.
  virtual std::optional<std::string> withheld(DesktopAbility ability) const = 0;
  // Whether recordings are made of the same pictures as stills, so that
  // refused stills refuse them too; false where the desktop shares its
  // screen for recordings apart (asking the person as one starts).
  virtual bool recordsFromStills() const { return true; }
  // Said once at start when the session limits what Pictrove sees.
  virtual std::optional<std::string> startNotice() const { return std::nullopt; }
};

}  // namespace pictrove
