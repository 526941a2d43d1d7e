#pragma once
// The preview through Qt Multimedia (GStreamer on Linux). A file it can't
// play leaves the surface empty; nothing is reported.
#include <filesystem>
#include <memory>

#include "App/Trim/PreviewPlayer.h"

class QMediaPlayer;

namespace pictrove {

class MediaPreviewPlayer final : public PreviewPlayer {
 public:
  explicit MediaPreviewPlayer(const std::filesystem::path& movie);
  ~MediaPreviewPlayer() override;

  void play() override;
  void pause() override;
  void seek(double seconds) override;
  double position() const override;
  QWidget* surface(QWidget* parent) override;

 private:
  std::unique_ptr<QMediaPlayer> player_;
};

}  // namespace pictrove
