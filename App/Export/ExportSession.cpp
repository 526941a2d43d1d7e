/*
 * Reads a recording's facts in the background, then runs one GIF or MP4 export at a time and turns
 * its outcome into status text and a history entry. `progress_` doubles as the running flag:
 * `startExport` sets it, `finish` clears it, and the setters refuse changes in between. Work runs
 * on the pool with copies of the path and preset, and its progress and outcome come back to the
 * GUI thread. A stop can land during the work, before its answer is handled or after the session
 * is gone, so `takenBack` is applied at each of these points.
 */
#include "App/Export/ExportSession.h"
#include "App/History/HistoryService.h"

#include <cmath>

#include <QPointer>

#include "App/Recording/RecordingService.h"
#include "App/Shell/FileManager.h"
#include "Core/Base/ByteCountText.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "Recording/RecordingTrimmer.h"

namespace pictrove {

namespace {

// Carries what the worker read to the GUI thread; either part can be missing without the other.
struct Facts {
  std::optional<RecordingTrimmer::Inspection> inspection;
  std::optional<QImage> thumbnail;
};

// A file finished as the stop came is taken back: a stopped export leaves
// nothing and says so.
RecordingOutputs::Outcome takenBack(RecordingOutputs::Outcome outcome) {
  if (auto* written = std::get_if<RecordingOutputs::Written>(&outcome)) {
    std::error_code ignored;
    std::filesystem::remove(written->url, ignored);
  } else if (std::get<RecordingOutputs::Failure>(outcome).stopped) {
    // Already reported as stopped, so it passes through with its own message.
    return outcome;
  }
  // Reached for a removed file and also for an ordinary failure, which is then reported as a stop.
  return RecordingOutputs::Failure{"The export was stopped.", true};
}

// The export as its work: progress goes to `report` on the GUI thread, and a
// stop that came as it finished leaves nothing.
template <class Export>
auto exporting(std::function<void(double)> report, Export run) {
  return [report = std::move(report), run = std::move(run)](const Background::Token& token) {
    // The references hold because `run` calls the relay before it returns; the posted call may run
    // later, so it carries its own copy of `report`.
    auto relay = [&token, &report](double fraction) { token.post([report, fraction] { report(fraction); }); };
    RecordingOutputs::Outcome outcome = run(relay, token.stopToken());
    return token.stopRequested() ? takenBack(std::move(outcome)) : outcome;
  };
}

}  // namespace

ExportSession::ExportSession(std::filesystem::path url, RecordingService& service)
    : url_(std::move(url)),
      service_(service),
      gifPreset_(service.preferences().recording.gifPreset),
      videoPreset_(service.preferences().recording.videoPreset) {
  // The job gets its own copy of the path, so the worker doesn't touch the session.
  std::filesystem::path movie = url_;
  Background::run(
      Background::pool(), this,
      [movie] {
        Facts facts;
        auto inspected = RecordingTrimmer::inspect(movie);
        if (auto* inspection = std::get_if<RecordingTrimmer::Inspection>(&inspected)) facts.inspection = *inspection;
        facts.thumbnail = RecordingService::videoThumbnail(movie);
        return facts;
      },
      [this](Facts facts) {
        // Without an inspection the size and rate keep their initial values, yet both signals
        // still go out, so a listener isn't left waiting.
        if (facts.inspection) {
          sourceSize_ = facts.inspection->size;
          sourceFrameRate_ = facts.inspection->frameRate;
        }
        thumbnail_ = std::move(facts.thumbnail);
        Q_EMIT loaded();
        Q_EMIT changed();
      });
}

// The export's answer belongs to the service, so it still arrives after this; `done` then finds no
// session and removes any file written.
ExportSession::~ExportSession() { exportJob_.stop(); }

// Setting the current value emits nothing, so a control that writes back on `changed` does not
// loop. The two preset setters follow the same rule.
void ExportSession::setFormat(Format format) {
  if (format_ == format || isExporting()) return;
  format_ = format;
  Q_EMIT changed();
}

void ExportSession::setGifPreset(GIFPreset preset) {
  if (gifPreset_ == preset || isExporting()) return;
  gifPreset_ = preset;
  Q_EMIT changed();
}

void ExportSession::setVideoPreset(VideoPreset preset) {
  if (videoPreset_ == preset || isExporting()) return;
  videoPreset_ = preset;
  Q_EMIT changed();
}

QString ExportSession::source() const {
  // Written as a negation so that a NaN width also counts as not read.
  if (!(sourceSize_.width > 0)) return {};
  QString size = QStringLiteral("%1 \u00D7 %2")
                     .arg(static_cast<qint64>(sourceSize_.width))
                     .arg(static_cast<qint64>(sourceSize_.height));
  if (!sourceFrameRate_) return size;
  // Rounded to a whole rate: 59.94 shows as 60 and 29.97 as 30.
  return tr("%1, %2 fps").arg(size).arg(static_cast<qint64>(std::llround(*sourceFrameRate_)));
}

QString ExportSession::summary() const {
  if (!(sourceSize_.width > 0)) return {};
  // An unknown rate counts as 30 fps for the MP4 summary, while the GIF one is handed the missing
  // rate as it is.
  if (format_ == Format::mp4)
    return QString::fromStdString(pictrove::summary(videoPreset_, sourceSize_, sourceFrameRate_.value_or(30)));
  // Qualified because the member function of the same name hides the free one.
  return QString::fromStdString(pictrove::summary(gifPreset_, sourceSize_, sourceFrameRate_));
}

void ExportSession::startExport() {
  if (isExporting()) return;
  exported_.reset();
  status_.reset();
  // Zero, not empty: from here `isExporting` is true, so a second start or a preset change made by
  // a listener of `changed` is ignored.
  progress_ = 0;
  Q_EMIT changed();

  std::filesystem::path movie = url_;
  // The export's answer comes while the recording service lives, so that an export that
  // ended as its session went is still taken back.
  QPointer<ExportSession> self(this);
  // `self` is null once the session is gone, and `progress_` is empty once `finish` has run, so
  // late reports are dropped in both cases.
  auto report = [self](double fraction) {
    // A report that comes as the export stops never brings the bar back.
    if (!self || !self->progress_ || self->exportJob_.stopRequested()) return;
    self->progress_ = fraction;
    Q_EMIT self->changed();
  };
  // With the session gone nobody hears the outcome; `takenBack` is called just to remove the file.
  auto done = [self](RecordingOutputs::Outcome outcome) {
    if (self) self->finish(std::move(outcome));
    else takenBack(std::move(outcome));
  };
  if (format_ == Format::gif) {
    GIFPreset preset = gifPreset_;
    exportJob_ = Background::run(Background::pool(), &service_,
                                 exporting(report, [movie, preset](const auto& relay, std::stop_token stop) {
                                   return RecordingOutputs::gif(movie, preset, relay, stop);
                                 }),
                                 done);
    return;
  }
  VideoPreset preset = videoPreset_;
  std::error_code error;
  // The MP4 export needs a scratch folder, obtained here before its job starts; the GIF export
  // takes none.
  std::filesystem::path scratch = PrivateFolder::folder(service_.paths().environment, "Pictrove Exports", error);
  if (error) {
    finish(RecordingOutputs::Failure{error.message(), false});
    return;
  }
  exportJob_ = Background::run(Background::pool(), &service_,
                               exporting(report, [movie, preset, scratch](const auto& relay, std::stop_token stop) {
                                 return RecordingOutputs::mp4(movie, preset, scratch, relay, stop);
                               }),
                               done);
}

// Only asks for the stop. `progress_` stays set until `finish` runs, so a new export can't start
// before the old one has answered.
void ExportSession::stop() { exportJob_.stop(); }

void ExportSession::finish(RecordingOutputs::Outcome outcome) {
  // The stop may have come after the work ended, before its answer.
  if (exportJob_.stopRequested()) outcome = takenBack(std::move(outcome));
  if (auto* written = std::get_if<RecordingOutputs::Written>(&outcome)) {
    // Recorded after the stop check above, so a file that was taken back does not enter the
    // history.
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = written->url.string();
    entry.kind = CaptureKind::recording;
    entry.date = service_.now();
    entry.pixelWidth = written->width;
    entry.pixelHeight = written->height;
    entry.bytes = written->bytes;
    service_.history().remember(entry);
    exported_ = written->url;
    status_ = tr("Saved %1 (%2).")
                  .arg(QString::fromStdString(written->url.filename().string()),
                       QString::fromStdString(ByteCountText::file(written->bytes)));
  } else if (auto* failure = std::get_if<RecordingOutputs::Failure>(&outcome); failure->stopped) {
    status_ = tr("Stopped. Nothing was saved.");
  } else {
    status_ = tr("Couldn't export: %1").arg(QString::fromStdString(failure->message));
  }
  // Cleared before the signals, so listeners see the export as ended and may start another.
  progress_.reset();
  Q_EMIT changed();
  Q_EMIT finished();
}

// Does nothing without a finished file; `startExport` clears the last one, so this also holds
// while an export runs.
void ExportSession::reveal() {
  if (exported_) FileManager::reveal(service_.desktop().opener, service_.alerts(), service_.lifetime(), *exported_);
}

}  // namespace pictrove
