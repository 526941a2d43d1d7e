#pragma once
// The preview through Qt Multimedia (GStreamer on Linux). A file it can't
// play leaves the surface empty; nothing is reported. The application's is
// the Qt Multimedia module's (MediaModule/QtMultimediaModule.h), loaded on
// first use.
#include <filesystem>
#include <memory>

#include "Platform/PreviewPlayer.h"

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
  struct Player;
  std::unique_ptr<Player> player_;
};

}  // namespace pictrove
