#pragma once
// The one place where a catalogue action becomes the application's
// operation: on its subject, or on nothing for the actions that need none.
#include <filesystem>
#include <functional>
#include <optional>

#include <QObject>

#include "App/Capture/CaptureItem.h"
#include "App/Compression/CompressToSize.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Palette/PaletteTarget.h"
#include "App/Settings/SettingsTab.h"
#include "App/Shell/AppPaths.h"
#include "Core/Actions/ActionContext.h"
#include "Core/Actions/ActionID.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

class AIController;
class AppState;
class AppUpdater;
class BeautifyService;
class CaptureService;
class ClipboardContents;
class CommandPalette;
class DefaultsStore;
class DeleteLastController;
class DesktopBackend;
class DesktopService;
class HistoryService;
class MeasureService;
class PairService;
class PermissionController;
class RecordingService;
class SendToAgentService;
class ShortcutSheetController;
class SmartPasteController;
class SyncService;
class WhatsNewWindow;
struct ShellWindows;

class ActionRunner final : public QObject {
 public:
  // The features whose operations the actions are; each must outlive the runner.
  struct Uses {
    // The settings the actions read, and After a Screenshot's choice.
    AppState& state;
    AppPaths paths;
    // Keeps the size Compress to Size was asked for last.
    DefaultsStore& defaults;
    CaptureService& capture;
    HistoryService& history;
    RecordingService& recording;
    SendToAgentService& sendToAgent;
    BeautifyService& beautify;
    MeasureService& measure;
    PairService& pairs;
    DeleteLastController& deleteLast;
    SmartPasteController& smartPaste;
    ShortcutSheetController& shortcutSheet;
    WhatsNewWindow& whatsNew;
    SyncService& sync;
    PermissionController& permission;
    AppUpdater& updates;
    AIController& ai;
    // The beep for an action that can't run.
    DesktopService& desktopService;
    // The cards and the notch, once the shell has them.
    const ShellWindows& windows;
    // The session's backend, for what it withholds.
    const DesktopBackend& desktop;
    // What the clipboard offers; null in tests that set none.
    ClipboardContents* clipboard = nullptr;
  };

  // What lies beyond the features; each must be set.
  struct Hooks {
    std::function<void(SettingsTab)> showSettings;
    // The History window, brought forward.
    std::function<void()> showHistory;
    // A capture's file pinned; a recording or a file that won't load pins nothing.
    std::function<void(const CaptureItem&)> pin;
    std::function<void()> quit;
    // The capture bar's shortcut: the bar, or its setting while the bar is off.
    std::function<void()> captureBar;
    // The review of the other tool's preferences found in the home folder.
    std::function<void()> showCleanShotImport;
    // The clipboard's picture opened in an editor.
    std::function<void()> editClipboardImage;
    // The clock, for the history entry of a file an action makes.
    std::function<Date()> now;
  };

  ActionRunner(Uses uses, Hooks hooks);
  // The palette, made after the runner whose actions it lists: its desktop
  // (the beep, showing and opening files), the cards and the notch, and its
  // own panel. Set once, before the first action runs.
  void setPalette(CommandPalette& palette) { palette_ = &palette; }

  // Whether the clipboard offers an image, as last read since it changed,
  // for the palette and the tray menu alike; while that isn't known it may
  // (the action itself asks, and says what it found).
  bool clipboardHasImage();

  // Runs the action; asks nothing about its availability (callers do), and
  // beeps where it has no meaning for its subject. `destination` is the
  // Send to Agent destination of a palette row that names one.
  void run(const ActionID& id, const std::optional<Uuid>& destination, const PaletteTarget& target);

  // What every caller outside the palette's own rows uses: runs the action
  // only when it is enabled for the subject, else beeps. True when it ran.
  bool runIfEnabled(const ActionID& id, const PaletteTarget& target);

  // What the live state meets of the actions' requirements for the subject.
  ActionContext context(const PaletteTarget& target);
  // Why each action can't run here now, one answer for the palette, the
  // tray and the keys alike: what this desktop's table withholds, and an
  // update check that can't run. Read once and kept as it was then.
  ActionsInThisBuild::NotHere notHere() const;

  // Compress to Size, which a card asks of too.
  CompressToSize& compressToSize() { return compress_; }

 private:
  // Flows start after the caller returns.
  void later(std::function<void()> work);
  void beep();
  // The actions that need no subject; false for every other.
  bool runWithoutSubject(const ActionID& id);
  // The file as it may be shared: the copy with sensitive info hidden when that runs.
  void copyShared(const CaptureItem& item);
  void runOnFile(const ActionID& id, const CaptureItem& item, const std::optional<Uuid>& destination = std::nullopt);
  void runInEditor(const ActionID& id, EditorWindowController& controller, const std::optional<Uuid>& destination);

  Uses uses_;
  Hooks hooks_;
  CommandPalette* palette_ = nullptr;
  CompressToSize compress_;
};

}  // namespace pictrove
