// The application's MediaPreviewPlayer: the Qt Multimedia module's, loaded
// when a preview is first made. Without the module the surface stays empty,
// as for a file the player can't play.

#include "MediaModule/QtMultimedia/MediaPreviewPlayer.h"

#include <cstdio>
#include <variant>

#include <QWidget>

#include "MediaModule/MediaModule.h"
#include "MediaModule/QtMultimediaModule.h"

namespace pictrove {

namespace MediaModule {

const QtMultimediaFunctions* qtMultimedia() {
  using Table = QtMultimediaFunctions;
  // The static is initialised once, even with several threads asking. A failed load is kept as
  // null, so the problem is printed once and the load isn't tried again before the program
  // restarts.
  static const Table* const table = [] {
    auto loaded = load(folder() / Table::fileName, Table::entryName, Table::currentVersion);
    if (auto* problem = std::get_if<std::string>(&loaded)) {
      std::fprintf(stderr, "%s\n", problem->c_str());
      return static_cast<const Table*>(nullptr);
    }
    return static_cast<const Table*>(std::get<const void*>(loaded));
  }();
  return table;
}

}  // namespace MediaModule

// Holds the module's player, or null when there is no module or it made none; every method below
// checks for that.
struct MediaPreviewPlayer::Player {
  std::unique_ptr<PreviewPlayer> loaded;
};

// The table hands out a plain pointer, which the unique_ptr takes over and deletes with this
// object.
MediaPreviewPlayer::MediaPreviewPlayer(const std::filesystem::path& movie) : player_(std::make_unique<Player>()) {
  if (const auto* module = MediaModule::qtMultimedia())
    player_->loaded.reset(module->makePreviewPlayer(movie.string().c_str()));
}

// Defined here because Player is complete only in this file, and its unique_ptr needs the full
// type to delete it.
MediaPreviewPlayer::~MediaPreviewPlayer() = default;

void MediaPreviewPlayer::play() {
  if (player_->loaded) player_->loaded->play();
}

void MediaPreviewPlayer::pause() {
  if (player_->loaded) player_->loaded->pause();
}

void MediaPreviewPlayer::seek(double seconds) {
  if (player_->loaded) player_->loaded->seek(seconds);
}

double MediaPreviewPlayer::position() const { return player_->loaded ? player_->loaded->position() : 0; }

// Callers get a widget even without a player: a bare one, which its parent deletes if one was
// given.
QWidget* MediaPreviewPlayer::surface(QWidget* parent) {
  return player_->loaded ? player_->loaded->surface(parent) : new QWidget(parent);
}

}  // namespace pictrove
