#pragma once
// Everything the application asks of the desktop, each always there: the
// session's backend and its one table of what it can do, the facilities it
// hands out, and those every Linux session shares (the Trash, the file
// manager, autostart, accessibility, the secret service…). Two makers: the
// desktop's own, made once where the desktop is chosen
// (`DesktopLoader::connect`), and the tests' harness, which gives a fake of
// each; one that leaves a service out doesn't compile.
#include <memory>
#include <string>

#include "Platform/DesktopAbilities.h"

namespace pictrove {

class AccessibilityElements;
class AccessibilityProbe;
class AccessibilityStatus;
class AudioSource;
class CameraList;
class ClipboardReader;
class ClipboardWriter;
class CommandLauncher;
class DesktopBackend;
class DesktopScreenshotKeys;
class FileAttributes;
class FileOpener;
class FolderChooser;
class FrameSource;
class HotkeyBackend;
class InputSource;
class Keyboard;
class LoginItem;
class OwnWindows;
class ScreenBackend;
class SecretStore;
class SoundPlayer;
class SyncServer;
class Trash;
struct WebDavAccount;

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // The session: what it is, its notices, its key bindings and the
  // facilities made for a feature as it starts (pointer input, the keyboard).
  virtual DesktopBackend& session() = 0;
  // What this desktop can do, read anew each time: the session tells some
  // of it after the start.
  virtual DesktopAbilities abilities() const = 0;

  virtual ScreenBackend& screen() = 0;
  virtual HotkeyBackend& hotkeys() = 0;
  virtual ClipboardWriter& clipboard() = 0;
  // What other programs copied.
  virtual ClipboardReader& clipboardReader() = 0;
  virtual OwnWindows& ownWindows() = 0;
  // The keyboard's state and typing for the person.
  virtual Keyboard& keyboard() = 0;
  virtual SoundPlayer& sound() = 0;
  // Where deleted files go.
  virtual Trash& trash() = 0;
  // Opens files and shows them in the file manager.
  virtual FileOpener& opener() = 0;
  // Opening at login.
  virtual LoginItem& loginItem() = 0;
  // The desktop's dialog for choosing a folder.
  virtual FolderChooser& folderChooser() = 0;
  // What the desktop lets us do with other programs' windows.
  virtual AccessibilityProbe& accessibility() = 0;
  // Where capture labels are kept.
  virtual FileAttributes& fileAttributes() = 0;
  // Starts terminals and commands.
  virtual CommandLauncher& launcher() = 0;
  // Shared with work on the lanes, which may end after the services do:
  // the session's accessibility switch, the keeper of sync's password and
  // the cameras to choose from.
  virtual std::shared_ptr<AccessibilityStatus> accessibilityStatus() = 0;
  virtual std::shared_ptr<SecretStore> secrets() = 0;
  virtual std::shared_ptr<CameraList> cameras() = 0;

  // Made when a feature first needs one; each is the feature's own.
  // Other programs' elements, read on a thread of their own.
  virtual std::unique_ptr<AccessibilityElements> makeAccessibilityElements() = 0;
  // A recording's pictures and sound, and its clicks and keys (null where
  // the desktop doesn't tell them).
  virtual std::unique_ptr<FrameSource> makeFrameSource() = 0;
  virtual std::unique_ptr<AudioSource> makeAudioSource() = 0;
  virtual std::unique_ptr<InputSource> makeInputSource() = 0;
  // Sync's server for one run.
  virtual std::unique_ptr<SyncServer> makeSyncServer(const WebDavAccount& account) = 0;
  // The desktop's own screenshot key bindings, for the Shortcuts page.
  virtual std::unique_ptr<DesktopScreenshotKeys> makeScreenshotKeys() = 0;
};

}  // namespace pictrove
