/*
 * Connects to the chosen desktop session and bundles its backend with the services Linux sessions
 * have in common. `connect` first gets a backend from `session`, which yields either a connected
 * one or a sentence for the person, and wraps it in SessionServices only on success.
 * SessionServices owns the backend and passes on to it whatever depends on the session type, while
 * sound, files, secrets, cameras and the like are its own members. The `make` methods hand the
 * caller a new object on each call.
 */
#include "Platform/DesktopLoader.h"

#include "Platform/DesktopBackend.h"
#include "Platform/DesktopScreenshotKeys.h"
#include "Platform/Linux/Accessibility/DBusAccessibilityStatus.h"
#include "Platform/Linux/Accessibility/DesktopAccessibilityProbe.h"
#include "Platform/Linux/Accessibility/ProcessAccessibilityElements.h"
#include "Platform/Linux/Camera/VideoDeviceCameraList.h"
#include "Platform/Linux/Commands/PosixCommandLauncher.h"
#include "Platform/Linux/Files/DesktopFileOpener.h"
#include "Platform/Linux/Files/ExtendedFileAttributes.h"
#include "Platform/Linux/Files/FreedesktopTrash.h"
#include "Platform/Linux/Files/PortalFolderChooser.h"
#include "Platform/Linux/Login/XdgLoginItem.h"
#include "Platform/Linux/Secrets/LibsecretStore.h"
#include "Platform/Linux/Sound/CanberraSoundPlayer.h"
#include "Platform/Linux/Sound/PulseAudioSource.h"
#include "Platform/Linux/Sync/WebDavServer.h"
#include "Platform/Wayland/WaylandDesktop.h"
#include "Platform/X11/X11Desktop.h"

namespace pictrove::DesktopLoader {

namespace {

// The desktop's own services: the session's backend, and what every Linux
// session shares.
class SessionServices final : public DesktopServices {
 public:
  // The keyboard's maker captures the raw pointer from `session_`, not the parameter, which has
  // been moved from by then. That works because `session_` is declared first and so is initialised
  // before `keyboard_`.
  SessionServices(std::unique_ptr<DesktopBackend> session, Keeping keeping)
      : session_(std::move(session)),
        settings_(keeping.settings),
        loginItem_(std::move(keeping.autostart), std::move(keeping.program)),
        keyboard_([session = session_.get()] { return session->makeKeyboard(); }) {}

  DesktopBackend& session() override { return *session_; }
  // Asked of the session on each call and not kept here, so answers the desktop gives after the
  // start get through.
  DesktopAbilities abilities() const override { return session_->abilities(); }
  ScreenBackend& screen() override { return session_->screen(); }
  HotkeyBackend& hotkeys() override { return session_->hotkeys(); }
  ClipboardWriter& clipboard() override { return session_->clipboard(); }
  ClipboardReader& clipboardReader() override { return session_->clipboardReader(); }
  OwnWindows& ownWindows() override { return session_->ownWindows(); }
  // One keyboard shared by callers of this method; whoever wants one of their own goes through
  // session().makeKeyboard().
  Keyboard& keyboard() override { return keyboard_; }
  SoundPlayer& sound() override { return sound_; }
  Trash& trash() override { return trash_; }
  FileOpener& opener() override { return opener_; }
  LoginItem& loginItem() override { return loginItem_; }
  FolderChooser& folderChooser() override { return folderChooser_; }
  AccessibilityProbe& accessibility() override { return accessibility_; }
  FileAttributes& fileAttributes() override { return attributes_; }
  CommandLauncher& launcher() override { return launcher_; }
  std::shared_ptr<AccessibilityStatus> accessibilityStatus() override { return accessibilityStatus_; }
  std::shared_ptr<SecretStore> secrets() override { return secrets_; }
  std::shared_ptr<CameraList> cameras() override { return cameras_; }

  std::unique_ptr<AccessibilityElements> makeAccessibilityElements() override {
    return std::make_unique<ProcessAccessibilityElements>(ProcessAccessibilityElements::besideApplication());
  }
  std::unique_ptr<FrameSource> makeFrameSource() override { return session_->makeFrameSource(settings_); }
  std::unique_ptr<AudioSource> makeAudioSource() override { return std::make_unique<PulseAudioSource>(); }
  std::unique_ptr<InputSource> makeInputSource() override { return session_->makeInputSource(); }
  std::unique_ptr<SyncServer> makeSyncServer(const WebDavAccount& account) override {
    return std::make_unique<WebDavServer>(account);
  }
  std::unique_ptr<DesktopScreenshotKeys> makeScreenshotKeys() override {
    // Picked by the desktop's names, not by session type, so X11 and Wayland sessions take the
    // same path.
    return makeDesktopScreenshotKeys(session_->abilities().names);
  }

 private:
  // Stays the first member: members are destroyed in reverse order, so the backend outlives
  // `keyboard_`, whose maker holds a plain pointer to it.
  std::unique_ptr<DesktopBackend> session_;
  // A reference taken from Keeping, so the store must outlive this object; makeFrameSource hands
  // it on for each recording.
  DefaultsStore& settings_;
  XdgLoginItem loginItem_;
  PortalFolderChooser folderChooser_;
  // The X11 keyboard is a connection of its own, opened when first asked.
  KeyboardOnFirstUse keyboard_;
  CanberraSoundPlayer sound_;
  FreedesktopTrash trash_;
  DesktopFileOpener opener_;
  DesktopAccessibilityProbe accessibility_;
  ExtendedFileAttributes attributes_;
  PosixCommandLauncher launcher_;
  std::shared_ptr<AccessibilityStatus> accessibilityStatus_ = std::make_shared<DBusAccessibilityStatus>();
  std::shared_ptr<SecretStore> secrets_ = std::make_shared<LibsecretStore>();
  std::shared_ptr<CameraList> cameras_ = std::make_shared<VideoDeviceCameraList>();
};

// Holds a non-null backend or a sentence, never a null pointer: a connect that gives nothing is
// turned into text here.
std::variant<std::unique_ptr<DesktopBackend>, std::string> session(const DesktopChoice& choice,
                                                                   const Environment& environment) {
  // Comes before the switch because a choice with a problem still carries a kind, X11 by default,
  // and would otherwise connect to a desktop nobody asked for.
  if (choice.problem) return *choice.problem;
  switch (choice.kind) {
    case DesktopKind::x11:
      // A failed connection isn't retried with the other session type, as Qt's platform plugin was
      // picked from the same choice.
      if (auto desktop = X11Desktop::connect(choice, environment)) return std::unique_ptr<DesktopBackend>(std::move(desktop));
      return std::string("Pictrove needs an X11 display or a Wayland desktop.");
    case DesktopKind::wayland:
      if (auto desktop = WaylandDesktop::connect(choice, environment))
        return std::unique_ptr<DesktopBackend>(std::move(desktop));
      return std::string("Pictrove couldn't reach the Wayland desktop (is qt6-wayland installed?).");
  }
  return std::string("Pictrove needs an X11 display or a Wayland desktop.");
}

}  // namespace

std::variant<std::unique_ptr<DesktopServices>, std::string> connect(const DesktopChoice& choice,
                                                                    const Environment& environment, Keeping keeping) {
  auto connected = session(choice, environment);
  // With the sentence returned here, the std::get below can't throw, since the backend is the only
  // other alternative.
  if (auto* problem = std::get_if<std::string>(&connected)) return *problem;
  return std::make_unique<SessionServices>(std::move(std::get<std::unique_ptr<DesktopBackend>>(connected)),
                                           std::move(keeping));
}

}  // namespace pictrove::DesktopLoader
