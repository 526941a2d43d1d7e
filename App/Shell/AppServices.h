#pragma once
// What the composition root works through: the desktop's facilities, the
// settings store, the folders and the clock, and the seams that tests fill
// with fakes. An unset seam gives the desktop's own.
#include <functional>
#include <memory>
#include <string>

#include "App/AI/AIBackends.h"
#include "App/Shell/AppPaths.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"

namespace pictrove {

class AccessibilityElements;
class AccessibilityProbe;
class AccessibilityStatus;
class AgentApprover;
class AgentLinkServer;
class Alerts;
class AudioSource;
class CameraFeed;
class CameraList;
class CapturePageReader;
class CaptureSurfaces;
class ClipboardReader;
class ClipboardWriter;
class CommandLauncher;
class DefaultsStore;
class DesktopBackend;
class DesktopScreenshotKeys;
class FileAttributes;
class FileOpener;
class FrameSource;
class HotkeyBackend;
class InputSource;
class Keyboard;
class LoginItem;
class OtherComputerCaptures;
class ReproInput;
class ScreenBackend;
class SecretStore;
class SoundPlayer;
class SyncServer;
class Trash;
class VideoCompressor;
struct WebDavAccount;

struct AppServices {
  DefaultsStore& defaults;
  AppPaths paths;
  ScreenBackend& screen;
  HotkeyBackend& hotkeyBackend;
  ClipboardWriter& clipboard;
  SoundPlayer& sound;
  CaptureSurfaces& surfaces;
  Alerts& alerts;
  std::function<Date()> now;
  std::function<TimeZone()> timeZone;
  // The agent link, made when the agents are first used; null gives none.
  std::function<std::unique_ptr<AgentLinkServer>()> makeAgentServer = nullptr;
  // Who answers agents' approval questions and where capture labels are
  // kept; null gives the approval alert and extended attributes.
  AgentApprover* agentApprover = nullptr;
  FileAttributes* fileAttributes = nullptr;
  // Opening at login and what the desktop lets us do with other windows;
  // null gives the XDG autostart entry and the desktop's own answers.
  LoginItem* loginItem = nullptr;
  AccessibilityProbe* accessibility = nullptr;
  // Where recordings take their pictures and sound; null gives the
  // desktop's and libpulse's.
  std::function<std::unique_ptr<FrameSource>()> makeFrameSource = nullptr;
  std::function<std::unique_ptr<AudioSource>()> makeAudioSource = nullptr;
  // Shrinks finished recordings when the settings ask; null gives the
  // recording compressor on threads of its own.
  VideoCompressor* compressor = nullptr;
  // Where deleted files go; null gives the freedesktop Trash.
  Trash* trash = nullptr;
  // The keyboard's state and typing for the person; null gives the desktop's.
  Keyboard* keyboard = nullptr;
  // Sync's server for one run and the keeper of its password; null gives
  // the WebDAV client and the desktop's secret service.
  std::function<std::unique_ptr<SyncServer>(const WebDavAccount&)> makeSyncServer = nullptr;
  SecretStore* syncSecrets = nullptr;
  // Starts terminals and commands for Send to Agent; null gives posix_spawn.
  CommandLauncher* launcher = nullptr;
  // Other programs' elements, read on a thread of their own, and the
  // session's accessibility switch; null gives AT-SPI's and org.a11y.Status.
  std::function<std::unique_ptr<AccessibilityElements>()> makeAccessibilityElements = nullptr;
  AccessibilityStatus* accessibilityStatus = nullptr;
  // The presses the repro steps log while a recording runs; null gives
  // the desktop's.
  std::function<std::unique_ptr<ReproInput>()> makeReproInput = nullptr;
  // Clicks and keys shown in recordings, and the camera bubble's picture;
  // null gives the desktop's and Qt Multimedia's.
  std::function<std::unique_ptr<InputSource>()> makeInputSource = nullptr;
  std::function<std::unique_ptr<CameraFeed>(const std::string& deviceID)> makeCameraFeed = nullptr;
  // The cameras to choose from; null gives the Video4Linux devices. One
  // given must outlive the background work, as the tests' do.
  CameraList* cameras = nullptr;
  // The desktop session's facilities, for what isn't set above: frames,
  // clicks and keys, the keyboard, posted input, our windows' handling and
  // what the session doesn't allow. Null gives none of them (tests).
  DesktopBackend* desktop = nullptr;
  // Opens files and shows them in the file manager; null gives the desktop's.
  FileOpener* opener = nullptr;
  // What other programs put on the clipboard; null gives the desktop's, or
  // none without one.
  ClipboardReader* clipboardReader = nullptr;
  // What reads captures' text (search, smart names, smart paste) and the AI
  // engines' key store and back-ends, asked when they first load; null gives
  // the text worker's reader and the live engines.
  std::function<std::unique_ptr<CapturePageReader>()> makePageReader = nullptr;
  std::function<AIBackends()> makeAIBackends = nullptr;
  // The desktop's own screenshot key bindings, for the Shortcuts page; null
  // gives none.
  std::function<std::unique_ptr<DesktopScreenshotKeys>()> makeDesktopScreenshotKeys = nullptr;
  // The captures other computers share, asked when the History window is
  // made; null gives sync's.
  std::function<OtherComputerCaptures*()> otherComputers = nullptr;
  // Told of what was made or loaded on first use after the quit began,
  // which is a fault; null writes it to standard error.
  std::function<void(const char* what)> madeWhileQuitting = nullptr;
};

}  // namespace pictrove
