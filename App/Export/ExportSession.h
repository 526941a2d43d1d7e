#pragma once
// One export window's state and work: the chosen format and presets (GIF and
// the settings' presets at first, never written back), what the recording
// is, the running export's progress, and the outcome of the last one. The
// export runs in the background; Stop, or the session's end, leaves nothing
// beside the recording and nothing in the history.
#include <filesystem>
#include <memory>
#include <optional>

#include <QImage>
#include <QObject>
#include <QString>

#include "Background/Background.h"
#include "Core/Base/Geometry.h"
#include "Core/Recording/GIFPreset.h"
#include "Core/Recording/VideoPreset.h"
#include "Recording/RecordingOutputs.h"

namespace pictrove {

class RecordingService;

class ExportSession final : public QObject {
  Q_OBJECT

 public:
  enum class Format { gif, mp4 };

  // Starts reading the recording's size, rate and first picture.
  ExportSession(std::filesystem::path url, RecordingService& service);
  ~ExportSession() override;

  const std::filesystem::path& url() const { return url_; }
  Format format() const { return format_; }
  void setFormat(Format format);
  GIFPreset gifPreset() const { return gifPreset_; }
  void setGifPreset(GIFPreset preset);
  VideoPreset videoPreset() const { return videoPreset_; }
  void setVideoPreset(VideoPreset preset);
  Size sourceSize() const { return sourceSize_; }
  std::optional<double> sourceFrameRate() const { return sourceFrameRate_; }
  const std::optional<QImage>& thumbnail() const { return thumbnail_; }
  // Present exactly while an export runs.
  std::optional<double> progress() const { return progress_; }
  const std::optional<QString>& status() const { return status_; }
  const std::optional<std::filesystem::path>& exported() const { return exported_; }
  bool isExporting() const { return progress_.has_value(); }

  // "1920 × 1080, 60 fps"; empty until the recording is read.
  QString source() const;
  // What the chosen preset makes; empty until the recording is read.
  QString summary() const;

  // Starts an export with the chosen format and preset, unless one runs.
  void startExport();
  // Stops the running export; it reports "Stopped. Nothing was saved."
  void stop();
  void reveal();

 Q_SIGNALS:
  void changed();
  // The recording's facts and picture are in (or couldn't be read).
  void loaded();
  // An export ended, however it ended.
  void finished();

 private:
  void finish(RecordingOutputs::Outcome outcome);

  std::filesystem::path url_;
  RecordingService& service_;
  Format format_ = Format::gif;
  GIFPreset gifPreset_;
  VideoPreset videoPreset_;
  Size sourceSize_;
  std::optional<double> sourceFrameRate_;
  std::optional<QImage> thumbnail_;
  std::optional<double> progress_;
  std::optional<QString> status_;
  std::optional<std::filesystem::path> exported_;
  Background::Job exportJob_;
};

}  // namespace pictrove
