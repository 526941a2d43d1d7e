// The record command and the hand-back of a finished recording: placed by
// the after-capture plan for recordings, remembered, copied and shown.
#include "App/AI/AIController.h"
#include "App/Agents/AgentController.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Permission/PermissionController.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/Recording/CountdownWindow.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "App/Repro/ReproController.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppModel.h"
#include "Background/Background.h"
#include "Core/Base/FilePath.h"
#include "Core/Settings/OutputNaming.h"
#include "Platform/DesktopBackend.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Platform/ScreenBackend.h"
#include "Recording/MovieThumbnail.h"

namespace pictrove {

void AppModel::toggleRecording() {
  RecordingController& recorder = *recorder_;
  if (recorder.isRecording()) {
    recorder.stop();
    return;
  }
  if (CountdownWindow* countdown = recordingStage().countdown()) {
    countdown->cancel();
    return;
  }
  if (isPicking()) return;
  // A new recording can't start until the last one is saved: no picker, no
  // countdown, only word of it.
  if (recorder.isProcessing()) {
    present(tr("The last recording is still being saved. Try again when it's done.").toStdString());
    return;
  }
  // Where the desktop shares its screen for recordings apart from its stills,
  // refused stills don't stop one: the desktop asks as it starts. Without a
  // compositor the pick is over stills all the same.
  const bool needsStills =
      services_.desktop == nullptr || services_.desktop->recordsFromStills() || !services_.screen.composites();
  if (needsStills && !beginCapture()) return;
  if (!needsStills) {
    setPicking(true);
    sendToAgent().noteFrontmost();
  }
  // What the recording takes a while to open gets ready while the person picks.
  recorder.prepare();
  std::vector<DisplayInfo> displays = services_.screen.displays();
  auto pick = [this, displays](Stills stills) { pickRecordingTarget(displays, stills); };
  // The picker dims a still of the screen, as the screenshot picker does.
  // Where the desktop won't give one (its stills refused, recordings not),
  // the picker dims the live screen instead.
  if (needsStills) freezeDisplays(displays, pick);
  else freezeDisplays(displays, pick, [pick](const CaptureError&) { pick({}); });
}

void AppModel::pickRecordingTarget(const std::vector<DisplayInfo>& displays, const Stills& stills) {
  services_.surfaces.pickArea(displays, stills, AreaPurpose::recording, [this](std::optional<AreaSelection> picked) {
    if (!picked) {
      recorder_->unprepare();
      endCapture();
      return;
    }
    RecordingTarget target = picked->rect == picked->display.localBounds()
                                 ? RecordingTarget::wholeDisplay(picked->display)
                                 : RecordingTarget::area(picked->display, picked->rect);
    // A desktop that asks the person before it shares its screen asks now,
    // before any countdown; its "no" ends the start here, said as a start
    // that failed is.
    recorder_->share(target, [this, target](std::optional<RecordingError> refused) {
      if (refused) {
        recorder_->unprepare();
        endCapture();
        return;
      }
      stageRecording(target);
    });
  });
}

void AppModel::stageRecording(const RecordingTarget& target) {
  recordingStage().prepare(target, [this, target](bool ready) {
    endCapture();
    if (!ready) {
      recorder_->unprepare();
      return;
    }
    // X11 can't leave our windows out of the recording: they hide while it
    // runs and come back when it ends.
    services_.surfaces.hideOwnWindows([this, target] {
      if (auto error = recorder_->start(target)) {
        recorder_->unprepare();
        services_.surfaces.showOwnWindows();
        recordingStage().tearDown();
        if (error->kind == RecordingError::Kind::busy) return;
        if (error->kind == RecordingError::Kind::screenRecordingDenied) permission().showGuide(false);
        else present(error->message());
      }
    });
  });
}

void AppModel::recordingFinished(const std::filesystem::path& file, QSize pixelSize) {
  AfterCapturePlan plan = AfterCaptureRouting::plan(CaptureKind::recording, preferences());
  bool clip = agents().isRecordingClip();
  if (clip || plan.saveToFolder) {
    AfterCapturePlan now{true, plan.copy && !clip, plan.showQuickAccess, plan.openEditor && !clip};
    deliverRecording(file, pixelSize, now);
    return;
  }
  // Not kept in the save folder: into the history folder, off the main thread.
  Background::run(
      Background::pool(), this,
      [file, folder = services_.paths.historyFolder()] { return moveIntoHistory(file, folder); },
      [this, file, pixelSize, plan](std::optional<std::filesystem::path> moved) {
        deliverRecording(moved.value_or(file), pixelSize, plan);
      });
}

void AppModel::deliverRecording(const std::filesystem::path& file, QSize pixelSize, const AfterCapturePlan& plan) {
  CaptureItem item;
  item.id = Uuid::random();
  item.url = file;
  item.kind = CaptureKind::recording;
  item.isSaved = plan.saveToFolder;
  item.pixelSize = {double(pixelSize.width()), double(pixelSize.height())};
  item.scale = 1;
  historyService_->remember(item.historyEntry(services_.now()));
  repro().recordingFinished(file);
  agents().setFinishedRecording(file);
  // Captions are written beside it; with them off the AI stays unloaded.
  if (preferences().ai.captions) ai().recordingFinished(file);
  if (plan.copy) copy(item);
  if (plan.showQuickAccess && quickAccess != nullptr) {
    Background::run(
        Background::pool(), this, [movie = item.url] { return videoThumbnail(movie); },
        [this, item](std::optional<QImage> thumbnail) mutable {
          item.thumbnail = std::move(thumbnail);
          if (quickAccess != nullptr) quickAccess->show(item);
        });
  }
}

std::optional<QImage> AppModel::videoThumbnail(const std::filesystem::path& movie) {
  return MovieThumbnail::firstFrame(movie, 600);
}

std::optional<std::filesystem::path> AppModel::moveIntoHistory(const std::filesystem::path& file,
                                                               const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::nullopt;
  std::string name = file.filename().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path target = OutputNaming::uniqueURL(
        folder, FilePath::stem(name), FilePath::extension(name),
        [](const std::filesystem::path& p) {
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
