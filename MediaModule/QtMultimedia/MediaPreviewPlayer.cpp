/*
 * Plays a movie file through a QMediaPlayer, which takes its source at construction and its video
 * output when surface() is called. Times are seconds outside and whole milliseconds inside.
 */
#include "MediaModule/QtMultimedia/MediaPreviewPlayer.h"

#include <cmath>

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace pictrove {

// A type of our own, so that the header can declare it without including Qt Multimedia.
struct MediaPreviewPlayer::Player : QMediaPlayer {};

MediaPreviewPlayer::MediaPreviewPlayer(const std::filesystem::path& movie) : player_(std::make_unique<Player>()) {
  player_->setSource(QUrl::fromLocalFile(QString::fromStdString(movie.string())));
}

MediaPreviewPlayer::~MediaPreviewPlayer() {
  if (player_) player_->stop();
}

void MediaPreviewPlayer::play() { player_->play(); }

void MediaPreviewPlayer::pause() { player_->pause(); }

void MediaPreviewPlayer::seek(double seconds) {
  // Negative times become 0 and the rest round to the nearest millisecond: 2.0006 s gives 2001.
  player_->setPosition(static_cast<qint64>(std::llround(std::max(0.0, seconds) * 1000)));
}

double MediaPreviewPlayer::position() const { return static_cast<double>(player_->position()) / 1000; }

QWidget* MediaPreviewPlayer::surface(QWidget* parent) {
  auto* video = new QVideoWidget(parent);
  video->setAspectRatioMode(Qt::KeepAspectRatio);
  player_->setVideoOutput(video);
  // Paused rather than stopped, the player shows the first frame at once
  // instead of a black picture until Play.
  player_->pause();
  return video;
}

}  // namespace pictrove
