// The recording extras that make new files: the trim step of a finished
// recording, trimming a saved recording into a copy, Save GIF and the
// export window. The movie work runs in the background; its outcome comes
// back here while the service lives.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "App/Export/ExportWindow.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/Shell/ShellWindows.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/History/HistoryService.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/Trim/TrimWindow.h"
#include "Background/Background.h"
#include "Core/Actions/ActionRequirement.h"
#include "Core/Base/FilePath.h"
#include "Recording/RecordingOutputs.h"
#include "Recording/RecordingTrimmer.h"

namespace pictrove {

namespace {

// Long enough to reach for the notice's button.
constexpr double gifToastSeconds = 5;
// The notice while the GIF is made stays until the next one replaces it.
constexpr double gifWorkingSeconds = 120;

HistoryEntry newFileEntry(const RecordingOutputs::Written& written, Date now) {
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = written.url.string();
  entry.kind = CaptureKind::recording;
  entry.date = now;
  entry.pixelWidth = written.width;
  entry.pixelHeight = written.height;
  entry.bytes = written.bytes;
  return entry;
}

// The recording cut down in its own scratch folder, keeping its name; the
// sentence for the recorder when that failed.
std::optional<std::string> trimInPlace(const std::filesystem::path& recording, double start, double end) {
  std::filesystem::path scratch = recording.parent_path() / "Trimmed.mp4";
  std::error_code ignored;
  std::filesystem::remove(scratch, ignored);
  std::string problem;
  auto cut = RecordingTrimmer::trim(recording, start, end, scratch);
  if (auto* failure = std::get_if<RecordingTrimmer::TrimError>(&cut)) problem = failure->message();
  else if (std::rename(scratch.c_str(), recording.c_str()) != 0) problem = std::generic_category().message(errno);
  if (problem.empty()) return std::nullopt;
  std::filesystem::remove(scratch, ignored);
  return "The recording couldn't be trimmed, so all of it was saved. " + problem;
}

}  // namespace

void RecordingService::trimBeforeSaving(const std::filesystem::path& recording,
                                std::function<void(std::optional<std::string>)> done) {
  if (!preferences().recording.trimBeforeSaving || recorder_->agentClip) {
    done(std::nullopt);
    return;
  }
  std::weak_ptr<int> alive = alive_;
  TrimWindow::ask(
      recording, TrimSession::Purpose::newRecording,
      [this, alive, recording, done](std::optional<RecordingTrim> range) {
        if (!alive.lock()) return;
        if (!range || range->isWholeRecording()) {
          done(std::nullopt);
          return;
        }
        double start = range->start, end = range->end;
        Background::run(
            Background::pool(), this, [recording, start, end] { return trimInPlace(recording, start, end); }, done);
      },
      makePreviewPlayer);
}

void RecordingService::trimRecording(const std::filesystem::path& recording) {
  if (!preferences().recording.trimBeforeSaving) {
    desktop_.toast.show(
        QString::fromStdString(std::string(unmetReason(ActionRequirement::trimRecordings).value_or(""))),
        QStringLiteral("scissors"), 3.5);
    return;
  }
  std::weak_ptr<int> alive = alive_;
  TrimWindow::ask(
      recording, TrimSession::Purpose::savedRecording,
      [this, alive, recording](std::optional<RecordingTrim> range) {
        if (!alive.lock() || !range || range->isWholeRecording()) return;
        double start = range->start, end = range->end;
        Background::run(
            Background::pool(), this,
            [recording, start, end] { return RecordingOutputs::trimmed(recording, start, end); },
            [this](RecordingOutputs::Outcome outcome) {
              if (auto* failure = std::get_if<RecordingOutputs::Failure>(&outcome)) handoff_.present(failure->message);
              else showNewRecording(std::get<RecordingOutputs::Written>(outcome));
            });
      },
      makePreviewPlayer);
}

void RecordingService::showNewRecording(const RecordingOutputs::Written& written) {
  history_.remember(newFileEntry(written, now()));
  if (desktop_.windows.quickAccess == nullptr) return;
  CaptureItem item;
  item.id = Uuid::random();
  item.url = written.url;
  item.kind = CaptureKind::recording;
  item.isSaved = true;
  item.pixelSize = {double(written.width), double(written.height)};
  item.scale = 1;
  showCard(std::move(item));
}

void RecordingService::saveGIF(const std::filesystem::path& recording, GIFPreset preset) {
  // A GIF takes seconds: the notice says so at once, and how far it got.
  const QString name = QString::fromStdString(FilePath::lastComponent(recording.string()));
  auto working = [this, name](int percent) {
    desktop_.toast.show(percent == 0 ? QObject::tr("Saving a GIF of %1\u2026").arg(name)
                                     : QObject::tr("Saving a GIF of %1\u2026 %2%").arg(name).arg(percent),
                        QStringLiteral("photo.stack"), gifWorkingSeconds);
  };
  working(0);
  Background::run(
      Background::pool(), this,
      [recording, preset, working](const Background::Token& token) {
        int shown = 0;
        auto progress = [&token, &shown, working](double fraction) {
          // A tenth at a time: each is a notice of its own.
          const int percent = std::clamp(int(fraction * 10), 0, 9) * 10;
          if (percent <= shown) return;
          shown = percent;
          token.post([working, percent] { working(percent); });
        };
        return RecordingOutputs::gif(recording, preset, progress, token.stopToken());
      },
      [this](RecordingOutputs::Outcome outcome) {
        if (auto* failure = std::get_if<RecordingOutputs::Failure>(&outcome)) {
          desktop_.toast.close();
          handoff_.present(failure->message);
          return;
        }
        const auto& written = std::get<RecordingOutputs::Written>(outcome);
        history_.remember(newFileEntry(written, now()));
        // Says where it went; the folder opens only when asked. A notice of
        // its own, not the one that told the progress: a desktop shows an
        // updated notification without a banner.
        const std::filesystem::path file = written.url;
        std::weak_ptr<int> alive = alive_;
        desktop_.toast.close();
        desktop_.toast.showSaved(file, paths_.home, QStringLiteral("photo.stack"), gifToastSeconds,
                                 [this, alive, file] {
                                   if (alive.lock()) handoff_.reveal(file);
                                 });
      });
}

void RecordingService::exportRecording(const std::filesystem::path& recording) {
  // One export window: a new one stops the running export first.
  if (exportWindow_) {
    exportWindow_->session().stop();
    exportWindow_->close();
    exportWindow_.reset();
  }
  exportWindow_ = std::make_unique<ExportWindow>(recording, *this);
  exportWindow_->show();
  exportWindow_->raise();
  exportWindow_->activateWindow();
}

}  // namespace pictrove
