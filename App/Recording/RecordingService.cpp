// The record command, the parts of a recording made on first use, and the
// hand-back of a finished recording: placed by the after-capture plan for
// recordings, remembered, copied and shown.
#include "App/Recording/RecordingService.h"

#include <cstdlib>

#include "App/Compression/BackgroundCompressor.h"
#include "App/Export/ExportWindow.h"
#include "App/History/HistoryService.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/Shell/ShellWindows.h"
#include "Core/Base/PrivateDirectory.h"
#include "MediaModule/QtMultimedia/QtCameraFeed.h"
#include "App/Recording/CountdownWindow.h"
#include "App/Recording/FocusSwitch.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "App/Repro/DesktopReproInput.h"
#include "App/Repro/ReproController.h"
#include "App/Repro/ReproInput.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Core/Base/Environment.h"
#include "Core/Base/FilePath.h"
#include "Core/Settings/OutputNaming.h"
#include "Platform/DesktopBackend.h"
#include "Platform/DoNotDisturb.h"
#include "Platform/InputSource.h"
#include "Platform/Linux/Camera/VideoDeviceCameraList.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Platform/Linux/Sound/PulseAudioSource.h"
#include "Platform/ScreenBackend.h"
#include "Recording/MovieThumbnail.h"

namespace pictrove {

RecordingService::RecordingService(AppState& state, AppPaths paths, Alerts& alerts, HistoryService& history,
                                   Desktop desktop, std::function<Date()> now, std::function<TimeZone()> timeZone,
                                   Handoff handoff, Services services)
    : state_(state),
      paths_(std::move(paths)),
      alerts_(alerts),
      history_(history),
      desktop_(desktop),
      now_(std::move(now)),
      timeZone_(std::move(timeZone)),
      handoff_(std::move(handoff)),
      services_(std::move(services)) {
  // Filled in before anything else, since `setCamera` and `askCameras` call the list without
  // checking it for null.
  if (!services_.cameras) services_.cameras = std::make_shared<VideoDeviceCameraList>();
  RecordingController::Services recording;
  // Wraps each frame source in one that shares `cameraStamp_`. Unlike the sound and the cameras,
  // `makeFrameSource` has no fallback here, so the caller has to supply it. Both captures are
  // copies, which keeps the factory independent of `services_`.
  recording.makeFrameSource = [make = services_.makeFrameSource, stamp = cameraStamp_]() -> std::unique_ptr<FrameSource> {
    return std::make_unique<StampedFrameSource>(make(), stamp);
  };
  recording.makeAudioSource = services_.makeAudioSource
                                  ? services_.makeAudioSource
                                  : [] { return std::unique_ptr<AudioSource>(std::make_unique<PulseAudioSource>()); };
  recording.compressor = services_.compressor;
  recording.writeParts = services_.writeParts;
  recording.scratchRoot = paths_.recordingScratchFolder();
  recording.unsavedFolder = paths_.unsavedRecordingsFolder();
  // Made last, because it gets a reference to this service and the finished set of factories and
  // folders.
  recorder_ = std::make_unique<RecordingController>(*this, std::move(recording));
}

// The export window, the repro controller and the stage were each given a reference to this
// service, so they go while its members still exist. The recorder goes after them and is still
// there while they are torn down.
RecordingService::~RecordingService() {
  exportWindow_.reset();
  repro_.reset();
  stage_.reset();
  recorder_.reset();
}

const CapturePreferences& RecordingService::preferences() const { return state_.preferences(); }

void RecordingService::setPreferences(CapturePreferences preferences) { state_.setPreferences(std::move(preferences)); }

DesktopAbilities RecordingService::abilities() const {
  return desktop_.backend.abilities();
}

// Makes the stage on first use and sets its hooks before anyone gets it. A factory from
// `services_` wins over the desktop's own.
RecordingStage& RecordingService::stage() {
  if (!stage_) {
    stage_ = std::make_unique<RecordingStage>(*this);
    // Asks for the focus switch only when a shortcut runs, so that making the stage doesn't make
    // the switch too.
    stage_->runShortcut = [this](const std::string& name, bool on, std::function<void()> done) {
      focusSwitch().run(name, on, std::move(done));
    };
    stage_->makeInputSource = services_.makeInputSource;
    if (!stage_->makeInputSource)
      stage_->makeInputSource = [&backend = desktop_.backend] { return backend.makeInputSource(); };
    stage_->makeCameraFeed = services_.makeCameraFeed ? services_.makeCameraFeed : makeQtCameraFeed;
  }
  return *stage_;
}

// Made once, on first use: PATH is read then, and a later change to it goes unnoticed. An unset
// PATH becomes an empty string, as a string can't be built from a null pointer.
FocusSwitch& RecordingService::focusSwitch() {
  if (!focusSwitch_) {
    const char* path = std::getenv("PATH");
    focusSwitch_ = std::make_unique<FocusSwitch>(
        makeDoNotDisturb ? makeDoNotDisturb() : makeDesktopDoNotDisturb(abilities().names), path ? path : "");
    // Captures the toast itself rather than the service, which is all the warning needs.
    focusSwitch_->warn = [&toast = desktop_.toast](const QString& sentence) {
      toast.show(sentence, QStringLiteral("bell.slash"), 6);
    };
  }
  return *focusSwitch_;
}

// Made on first use, which is at the latest when the first recording is delivered, since
// `deliverRecording` calls this too.
ReproController& RecordingService::repro() {
  if (!repro_) {
    auto makeInput = services_.makeReproInput;
    if (!makeInput)
      makeInput = [this] {
        return DesktopReproInput::from(desktop_.backend.makeInputSource(), desktop_.elementReader);
      };
    repro_ = std::make_unique<ReproController>(*this, std::move(makeInput));
  }
  return *repro_;
}

// One command starts, stops and cancels, so the order of the checks decides what a press means: a
// running recording stops, a countdown is cancelled, an open picker ignores the press, and a
// recording still being saved gives a message. Only past all four does a new pick begin.
void RecordingService::toggleRecording() {
  RecordingController& recorder = *recorder_;
  if (recorder.isRecording()) {
    recorder.stop();
    return;
  }
  if (CountdownWindow* countdown = stage().countdown()) {
    countdown->cancel();
    return;
  }
  if (state_.isPicking()) return;
  // A new recording can't start until the last one is saved: no picker, no
  // countdown, only word of it.
  if (recorder.isProcessing()) {
    handoff_.present(tr("The last recording is still being saved. Try again when it's done.").toStdString());
    return;
  }
  // Where the desktop shares its screen for recordings apart from its stills,
  // refused stills don't stop one: the desktop asks as it starts. Without a
  // compositor the pick is over stills all the same.
  const bool needsStills = desktop_.backend.recordsFromStills() || !desktop_.screen.composites();
  if (needsStills && !handoff_.beginCapture()) return;
  // Does by hand what this path needs in place of `beginCapture`, which it skips. The picking flag
  // is what makes a second press return early above.
  if (!needsStills) {
    state_.setPicking(true);
    handoff_.noteFrontmost();
  }
  // What the recording takes a while to open gets ready while the person picks.
  recorder.prepare();
  // Read once and passed along by value, so that the stills and the picker work from the same list
  // of displays.
  std::vector<DisplayInfo> displays = desktop_.screen.displays();
  auto pick = [this, displays](Stills stills) { pickRecordingTarget(displays, stills); };
  // The picker dims a still of the screen, as the screenshot picker does.
  // Where the desktop won't give one (its stills refused, recordings not),
  // the picker dims the live screen instead.
  if (needsStills) handoff_.freezeDisplays(displays, pick, nullptr);
  else handoff_.freezeDisplays(displays, pick, [pick](const CaptureError&) { pick({}); });
}

// From here until the recorder starts, each way out has to let go of what `prepare` opened and end
// the capture; otherwise the sound stays open and the picking state stays set.
void RecordingService::pickRecordingTarget(const std::vector<DisplayInfo>& displays, const Stills& stills) {
  desktop_.surfaces.pickArea(displays, stills, AreaPurpose::recording, [this](std::optional<AreaSelection> picked) {
    if (!picked) {
      recorder_->unprepare();
      handoff_.endCapture();
      return;
    }
    // A pick that covers the display exactly is recorded as the whole display; one a pixel
    // narrower stays an area.
    RecordingTarget target = picked->rect == picked->display.localBounds()
                                 ? RecordingTarget::wholeDisplay(picked->display)
                                 : RecordingTarget::area(picked->display, picked->rect);
    // A desktop that asks the person before it shares its screen asks now,
    // before any countdown; its "no" ends the start here, said as a start
    // that failed is.
    recorder_->share(target, [this, target](std::optional<RecordingError> refused) {
      if (refused) {
        recorder_->unprepare();
        handoff_.endCapture();
        return;
      }
      stageRecording(target);
    });
  });
}

// Sets the stage up, ends the capture, hides the application's windows and only then starts, each
// step waiting for the one before through its callback.
void RecordingService::stageRecording(const RecordingTarget& target) {
  stage().prepare(target, [this, target](bool ready) {
    // Comes before the check of `ready`, so that the capture ends whether or not the stage could
    // be set up.
    handoff_.endCapture();
    if (!ready) {
      recorder_->unprepare();
      return;
    }
    // X11 can't leave our windows out of the recording: they hide while it
    // runs and come back when it ends.
    desktop_.surfaces.hideOwnWindows([this, target] {
      // A failed start undoes the steps before it: the sound opened ahead, the hidden windows and
      // the stage. After a successful one nothing is undone here.
      if (auto error = recorder_->start(target)) {
        recorder_->unprepare();
        desktop_.surfaces.showOwnWindows();
        stage().tearDown();
        // Busy is passed over in silence, a refused permission opens the guide, and other errors
        // show their own sentence.
        if (error->kind == RecordingError::Kind::busy) return;
        if (error->kind == RecordingError::Kind::screenRecordingDenied) handoff_.showPermissionGuide();
        else handoff_.present(error->message());
      }
    });
  });
}

// Takes one of two ways: a recording kept in the save folder is delivered where it lies, and one
// that isn't is first moved into the history folder in the background. Both end in
// `deliverRecording`.
void RecordingService::recordingFinished(const std::filesystem::path& file, QSize pixelSize) {
  AfterCapturePlan plan = AfterCaptureRouting::plan(CaptureKind::recording, preferences());
  bool clip = recorder_->agentClip;
  if (clip || plan.saveToFolder) {
    // An agent's clip counts as saved whatever the settings say, and copy and editor are switched
    // off for it: a plan with both on becomes save, no copy, the card as set, no editor.
    AfterCapturePlan now{true, plan.copy && !clip, plan.showQuickAccess, plan.openEditor && !clip};
    deliverRecording(file, pixelSize, now);
    return;
  }
  // Not kept in the save folder: into the history folder, off the main thread.
  Background::run(
      Background::pool(), this,
      [file, folder = paths_.historyFolder()] { return moveIntoHistory(file, folder); },
      [this, file, pixelSize, plan](std::optional<std::filesystem::path> moved) {
        // When the move failed, the recording is delivered from the path it had, so it still
        // reaches the history.
        deliverRecording(moved.value_or(file), pixelSize, plan);
      });
}

// Adds the file to the history and nothing more: no signal, no copy and no card, unlike
// `deliverRecording`.
void RecordingService::rememberSaved(const std::filesystem::path& file, QSize pixelSize) {
  CaptureItem item;
  item.id = Uuid::random();
  item.url = file;
  item.kind = CaptureKind::recording;
  item.isSaved = true;
  item.pixelSize = {double(pixelSize.width()), double(pixelSize.height())};
  item.scale = 1;
  history_.remember(item.historyEntry(now()));
}

// The history entry comes first, so it exists before the repro controller and the listeners of
// `recordingSaved` hear of the file. The card comes last because it takes the item by move, after
// the copy has used it.
void RecordingService::deliverRecording(const std::filesystem::path& file, QSize pixelSize, const AfterCapturePlan& plan) {
  CaptureItem item;
  item.id = Uuid::random();
  item.url = file;
  item.kind = CaptureKind::recording;
  item.isSaved = plan.saveToFolder;
  item.pixelSize = {double(pixelSize.width()), double(pixelSize.height())};
  item.scale = 1;
  history_.remember(item.historyEntry(now()));
  repro().recordingFinished(file);
  Q_EMIT recordingSaved(file);
  if (plan.copy) handoff_.copy(item);
  if (plan.showQuickAccess && desktop_.windows.quickAccess != nullptr) showCard(std::move(item));
}

void RecordingService::showCard(CaptureItem item) {
  std::filesystem::path movie = item.url;
  Background::run(
      Background::pool(), this, [movie] { return videoThumbnail(movie); },
      [this, item](std::optional<QImage> thumbnail) mutable {
        item.thumbnail = std::move(thumbnail);
        // Looked up again, as the presenter may have gone while the thumbnail was made. Without a
        // thumbnail the card is shown all the same.
        if (QuickAccessPresenter* cards = desktop_.windows.quickAccess) cards->show(item);
      });
}

std::optional<QImage> RecordingService::videoThumbnail(const std::filesystem::path& movie) {
  return MovieThumbnail::firstFrame(movie, 600);
}

// Runs on a background thread, so it works from its arguments alone. Gives the new path, or none
// when the folder can't be made or the move fails.
std::optional<std::filesystem::path> RecordingService::moveIntoHistory(const std::filesystem::path& file,
                                                               const std::filesystem::path& folder) {
  std::error_code error;
  error = PrivateDirectory::makeMissing(folder);
  if (error) return std::nullopt;
  std::string name = file.filename().string();
  // Another program can take the name between the check and the move. The move then fails with
  // `file_exists` and the next round picks a fresh name; after 100 rounds, or on a different
  // error, it gives up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path target = OutputNaming::uniqueURL(
        folder, FilePath::stem(name), FilePath::extension(name),
        [](const std::filesystem::path& p) {
          // Looks at the link itself, so a symlink whose target is gone still counts as taken. A
          // path that can't be examined counts as free, and the move, which replaces nothing,
          // decides.
          std::error_code e;
          return std::filesystem::exists(std::filesystem::symlink_status(p, e));
        });
    error = FileMove::withoutReplacing(file, target).error;
    if (!error) return target;
    if (error != std::errc::file_exists) break;
  }
  return std::nullopt;
}

}  // namespace pictrove
