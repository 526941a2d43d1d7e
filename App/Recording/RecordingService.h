#pragma once
// Screen recording: the record command over the area picker, the recorder
// and the stage around it, Do Not Disturb, repro steps, and what a finished
// recording becomes (placed by the after-capture plan, remembered, copied and
// shown on a card), with the extras that make new files beside a recording
// (a trimmed copy, Save GIF, the export window). What it shares with the
// screenshot flows and the other features is reached through Handoff.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QObject>
#include <QSize>

#include "App/Recording/CameraStamp.h"
#include "App/Recording/FinishedRecordings.h"
#include "App/Capture/CaptureItem.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Shell/AppPaths.h"
#include "Background/Background.h"
#include "Core/Actions/AppAction.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "Core/Capture/CaptureError.h"
#include "Core/Recording/CameraAuthorization.h"
#include "Core/Recording/GIFPreset.h"
#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {

namespace RecordingOutputs {
struct Written;
}

class AccessibilityProbe;
class AccessibilitySwitch;
class AgentToast;
class Alerts;
class AppState;
class AudioSource;
class CameraFeed;
class CameraList;
class ClipboardWriter;
class DesktopBackend;
class FolderChooser;
class DoNotDisturb;
class ElementReader;
class ExportWindow;
class FileOpener;
class FocusSwitch;
class FrameSource;
class HistoryService;
class HotkeyCenter;
class InputSource;
class PreviewPlayer;
class QuickAccessPresenter;
class RecordingController;
class RecordingStage;
class ReproController;
class ReproInput;
class ScreenBackend;
class VideoCompressor;
enum class DesktopAbility;
struct DesktopAbilities;
struct DisplayInfo;
struct ShellWindows;
struct RecordingTarget;

class RecordingService final : public QObject, public FinishedRecordings {
  Q_OBJECT

 public:
  // The desktop's facilities recording works through.
  struct Desktop {
    ScreenBackend& screen;
    CaptureSurfaces& surfaces;
    ClipboardWriter& clipboard;
    FileOpener& opener;
    // The countdown's Escape.
    HotkeyCenter& hotkeys;
    ElementReader& elementReader;
    AccessibilitySwitch& accessibilitySwitch;
    AccessibilityProbe& accessibility;
    // What recording says in passing: a skipped camera, a saved GIF.
    AgentToast& toast;
    // The cards a recording is handed to, once they are up.
    const ShellWindows& windows;
    // The session's backend.
    DesktopBackend& backend;
    // Where a folder is asked for.
    FolderChooser& folders;
  };

  // Where recordings take their pictures, sound and presses; null gives the
  // desktop's (libpulse's for sound, Qt Multimedia's for the camera).
  struct Services {
    std::function<std::unique_ptr<FrameSource>()> makeFrameSource;
    std::function<std::unique_ptr<AudioSource>()> makeAudioSource;
    // Shrinks finished recordings when the settings ask; never null.
    VideoCompressor* compressor = nullptr;
    std::function<std::unique_ptr<ReproInput>()> makeReproInput;
    std::function<std::unique_ptr<InputSource>()> makeInputSource;
    std::function<std::unique_ptr<CameraFeed>(const std::string& deviceID)> makeCameraFeed;
    // The cameras to choose from, shared with the work that asks them; null
    // gives the Video4Linux devices.
    std::shared_ptr<CameraList> cameras;
    // How the parts' bytes are written; null: straight to their files.
    std::function<long(int fd, const std::uint8_t* bytes, std::size_t size)> writeParts;
  };

  // What recording shares with the screenshot flows and reaches beyond
  // itself; each must be set.
  struct Handoff {
    // The capture flow's start (screen access, the picking flag, the window
    // in front) and end (our windows back, the flag down); false when none
    // may start.
    std::function<bool()> beginCapture;
    std::function<void()> endCapture;
    // A still of each display with our windows out of the way; a grab that
    // fails goes to `failed`, or without one is presented and ends the capture.
    std::function<void(const std::vector<DisplayInfo>&, std::function<void(Stills)> then,
                       std::function<void(const CaptureError&)> failed)>
        freezeDisplays;
    // Notes the window in front for Send to Agent.
    std::function<void()> noteFrontmost;
    // The capture flows' alert for what couldn't be finished.
    std::function<void(const std::string&)> present;
    std::function<void()> showPermissionGuide;
    // Delivery as the after-capture plan has it: the clipboard and the card.
    std::function<void(const CaptureItem&)> copy;
    // A new file shown in its folder.
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<void()> showRecordingSettings;
  };

  RecordingService(AppState& state, AppPaths paths, Alerts& alerts, HistoryService& history, Desktop desktop,
                   std::function<Date()> now, std::function<TimeZone()> timeZone, Handoff handoff,
                   Services services);
  ~RecordingService() override;

  // What the recording's own parts read.
  AppState& state() { return state_; }
  const CapturePreferences& preferences() const;
  void setPreferences(CapturePreferences preferences);
  const AppPaths& paths() const { return paths_; }
  Alerts& alerts() { return alerts_; }
  HistoryService& history() { return history_; }
  const Desktop& desktop() const { return desktop_; }
  Date now() const { return now_(); }
  TimeZone timeZone() const { return timeZone_(); }
  // What this desktop can do; an X11 one's table without a desktop.
  DesktopAbilities abilities() const;
  void reveal(const std::filesystem::path& file) { handoff_.reveal(file); }
  void showRecordingSettings() { handoff_.showRecordingSettings(); }
  // Whether the service still lives, for answers that come back later.
  std::weak_ptr<int> lifetime() const { return alive_; }

  RecordingController& recorder() { return *recorder_; }
  // Made on first use.
  RecordingStage& stage();
  // The camera drawn into every recorded picture while the stage shows it.
  const std::shared_ptr<CameraStamp>& cameraStamp() const { return cameraStamp_; }
  // Do Not Disturb around recordings: the named programs or the desktop's
  // own switch, made on first use; the desktop's unless a test makes one.
  FocusSwitch& focusSwitch();
  std::function<std::unique_ptr<DoNotDisturb>()> makeDoNotDisturb;
  // Repro steps: logged while recording, kept beside recordings, shown.
  ReproController& repro();

  // The record command: stops a running recording, cancels a countdown, or
  // picks what to record and starts it.
  void toggleRecording();
  // The trim step of a finished recording: the trim window when the settings
  // ask; `done` hears the sentence for a trim that failed.
  void trimBeforeSaving(const std::filesystem::path& recording, std::function<void(std::optional<std::string>)> done);
  // The hand-back of a saved recording to delivery.
  void recordingFinished(const std::filesystem::path& file, QSize pixelSize) override;
  // A recording the last run saved but never told of, in History.
  void rememberSaved(const std::filesystem::path& file, QSize pixelSize);
  // The first picture, upright, at most 600 × 600; none when it can't be made.
  static std::optional<QImage> videoThumbnail(const std::filesystem::path& movie);
  // Moves a file into the history folder under a free name; its new place.
  static std::optional<std::filesystem::path> moveIntoHistory(const std::filesystem::path& file,
                                                              const std::filesystem::path& folder);

  // A trimmed copy shown as a new capture, Save GIF, and the one export window.
  void trimRecording(const std::filesystem::path& recording);
  void saveGIF(const std::filesystem::path& recording, GIFPreset preset);
  void showNewRecording(const RecordingOutputs::Written& written);
  void exportRecording(const std::filesystem::path& recording);
  ExportWindow* exportWindow() const { return exportWindow_.get(); }
  // The trim window's preview; null gives Qt Multimedia.
  std::function<std::unique_ptr<PreviewPlayer>(const std::filesystem::path&)> makePreviewPlayer;

  // Clicks, keys or the camera bubble on or off for the next recordings, with
  // a toast. Linux asks no camera permission: the camera is allowed wherever
  // there is one, and a computer without any (restricted) is told so, which
  // leaves the bubble off.
  void toggleRecordingExtra(const ActionID& id);
  // Off at once; on once a camera is found, asked off the GUI thread. `then`
  // gets the answer on the GUI thread; a later call drops an earlier one's.
  void setCamera(bool on, std::function<void(CameraAuthorization)> then = nullptr);
  // The cameras to choose from, as (id, name) pairs in the system's order,
  // asked on `camerasLane`; `then` gets them on the GUI thread while `owner` lives.
  using Cameras = std::vector<std::pair<std::string, std::string>>;
  void askCameras(Background::Guard owner, std::function<void(Cameras)> then);
  static constexpr const char* camerasLane = "Cameras";

 Q_SIGNALS:
  // A recording saved and remembered, before it is copied or shown on a card.
  void recordingSaved(const std::filesystem::path& file);

 private:
  void pickRecordingTarget(const std::vector<DisplayInfo>& displays, const Stills& stills);
  // The stage, then the recorder, for a target the desktop shares.
  void stageRecording(const RecordingTarget& target);
  void deliverRecording(const std::filesystem::path& file, QSize pixelSize, const AfterCapturePlan& plan);
  // The card of a recording, once its first picture is read.
  void showCard(CaptureItem item);

  AppState& state_;
  AppPaths paths_;
  Alerts& alerts_;
  HistoryService& history_;
  Desktop desktop_;
  std::function<Date()> now_;
  std::function<TimeZone()> timeZone_;
  Handoff handoff_;
  Services services_;
  std::unique_ptr<RecordingController> recorder_;
  std::shared_ptr<CameraStamp> cameraStamp_ = std::make_shared<CameraStamp>();
  std::unique_ptr<RecordingStage> stage_;
  std::unique_ptr<FocusSwitch> focusSwitch_;
  // Turning the camera on, while its cameras are asked.
  Background::Job cameraAsk_;
  std::unique_ptr<ReproController> repro_;
  std::unique_ptr<ExportWindow> exportWindow_;
  // Work that comes back to the main thread checks the service is still there.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictrove
