#include "App/Export/ExportSession.h"

#include <cmath>

#include "App/Recording/MediaJob.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/FileManager.h"
#include "Core/Base/ByteCountText.h"
#include "Platform/PrivateFolder.h"
#include "Recording/RecordingTrimmer.h"

namespace pictrove {

namespace {

struct Facts {
  std::optional<RecordingTrimmer::Inspection> inspection;
  std::optional<QImage> thumbnail;
};

}  // namespace

ExportSession::ExportSession(std::filesystem::path url, AppModel& model)
    : url_(std::move(url)),
      model_(model),
      gifPreset_(model.preferences().recording.gifPreset),
      videoPreset_(model.preferences().recording.videoPreset) {
  std::filesystem::path movie = url_;
  loadJob_ = std::make_unique<MediaJob>(
      this,
      [movie](std::stop_token) {
        Facts facts;
        auto inspected = RecordingTrimmer::inspect(movie);
        if (auto* inspection = std::get_if<RecordingTrimmer::Inspection>(&inspected)) facts.inspection = *inspection;
        facts.thumbnail = AppModel::videoThumbnail(movie);
        return facts;
      },
      [this](Facts facts) {
        if (facts.inspection) {
          sourceSize_ = facts.inspection->size;
          sourceFrameRate_ = facts.inspection->frameRate;
        }
        thumbnail_ = std::move(facts.thumbnail);
        Q_EMIT loaded();
        Q_EMIT changed();
      });
}

ExportSession::~ExportSession() = default;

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
  if (!(sourceSize_.width > 0)) return {};
  QString size = QStringLiteral("%1 \u00D7 %2")
                     .arg(static_cast<qint64>(sourceSize_.width))
                     .arg(static_cast<qint64>(sourceSize_.height));
  if (!sourceFrameRate_) return size;
  return tr("%1, %2 fps").arg(size).arg(static_cast<qint64>(std::llround(*sourceFrameRate_)));
}

QString ExportSession::summary() const {
  if (!(sourceSize_.width > 0)) return {};
  if (format_ == Format::mp4)
    return QString::fromStdString(pictrove::summary(videoPreset_, sourceSize_, sourceFrameRate_.value_or(30)));
  return QString::fromStdString(pictrove::summary(gifPreset_, sourceSize_, sourceFrameRate_));
}

void ExportSession::startExport() {
  if (isExporting()) return;
  exported_.reset();
  status_.reset();
  progress_ = 0;
  Q_EMIT changed();

  std::filesystem::path movie = url_;
  auto report = relayProgress(this, [this](double fraction) {
    // A report that arrives after the end never brings the bar back.
    if (!progress_ || exportJob_ == nullptr || exportJob_->isStopping()) return;
    progress_ = fraction;
    Q_EMIT changed();
  });
  auto done = [this](RecordingOutputs::Outcome outcome) { finish(std::move(outcome)); };
  if (format_ == Format::gif) {
    GIFPreset preset = gifPreset_;
    exportJob_ = std::make_unique<MediaJob>(
        this, [movie, preset, report](std::stop_token stop) { return RecordingOutputs::gif(movie, preset, report, stop); },
        done);
    return;
  }
  VideoPreset preset = videoPreset_;
  std::error_code error;
  std::filesystem::path scratch = PrivateFolder::folder(model_.paths().environment, "Pictrove Exports", error);
  if (error) {
    finish(RecordingOutputs::Failure{error.message(), false});
    return;
  }
  exportJob_ = std::make_unique<MediaJob>(
      this,
      [movie, preset, scratch, report](std::stop_token stop) {
        return RecordingOutputs::mp4(movie, preset, scratch, report, stop);
      },
      done);
}

void ExportSession::stop() {
  if (exportJob_) exportJob_->stop();
}

void ExportSession::finish(RecordingOutputs::Outcome outcome) {
  bool stopped = exportJob_ != nullptr && exportJob_->isStopping();
  if (auto* written = std::get_if<RecordingOutputs::Written>(&outcome); written != nullptr && !stopped) {
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = written->url.string();
    entry.kind = CaptureKind::recording;
    entry.date = model_.now();
    entry.pixelWidth = written->width;
    entry.pixelHeight = written->height;
    entry.bytes = written->bytes;
    model_.remember(entry);
    exported_ = written->url;
    status_ = tr("Saved %1 (%2).")
                  .arg(QString::fromStdString(written->url.filename().string()),
                       QString::fromStdString(ByteCountText::file(written->bytes)));
  } else if (auto* failure = std::get_if<RecordingOutputs::Failure>(&outcome); stopped || failure->stopped) {
    // A file finished as the stop came is taken back: nothing stays.
    if (written != nullptr) {
      std::error_code ignored;
      std::filesystem::remove(written->url, ignored);
    }
    status_ = tr("Stopped. Nothing was saved.");
  } else {
    status_ = tr("Couldn't export: %1").arg(QString::fromStdString(failure->message));
  }
  progress_.reset();
  Q_EMIT changed();
  Q_EMIT finished();
}

void ExportSession::reveal() {
  if (exported_) FileManager::reveal(model_, *exported_);
}

}  // namespace pictrove
