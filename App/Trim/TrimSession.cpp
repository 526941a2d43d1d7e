/*
 * Holds the state of one trim and keeps the player in step with it. Handle moves go through the
 * trim's own rules and end in pause(), which seeks the player; a timer carries the player's
 * position back through tick(). Each change is announced by changed(), on which views read
 * everything again. close() ends the timer, the playback and the decoding.
 */
#include "App/Trim/TrimSession.h"

#include <algorithm>
#include <cmath>

#include "Recording/MovieFrames.h"

namespace pictrove {

namespace {

// The filmstrip's pictures, each within the side, ratio kept; the ones that
// don't decode are left out.
std::vector<QImage> filmstrip(const std::filesystem::path& movie, double duration, const std::stop_token& stop) {
  std::vector<QImage> pictures;
  std::vector<double> times = RecordingTrim::filmstripTimes(duration, TrimSession::filmstripCount);
  if (times.empty()) return pictures;
  auto opened = MovieFrames::open(movie);
  auto* frames = std::get_if<std::unique_ptr<MovieFrames>>(&opened);
  if (frames == nullptr) return pictures;
  Size shown = (*frames)->shownSize();
  if (!(shown.width > 0 && shown.height > 0)) return pictures;
  // Only shrinks: 1920 x 1080 gives 0.125 and so 240 x 135, while smaller movies keep their size.
  double factor = std::min(1.0, TrimSession::filmstripSide / std::max(shown.width, shown.height));
  int width = std::max(1, static_cast<int>(std::lround(shown.width * factor)));
  int height = std::max(1, static_cast<int>(std::lround(shown.height * factor)));
  for (double time : times) {
    // Looked at before each picture, so a stopped job ends after the one being decoded.
    if (stop.stop_requested()) break;
    if (auto picture = (*frames)->at(time, width, height)) pictures.push_back(std::move(*picture));
  }
  return pictures;
}

}  // namespace

TrimSession::TrimSession(std::filesystem::path url, double duration, std::optional<double> frameRate, Purpose purpose,
                         std::unique_ptr<PreviewPlayer> player)
    : url_(std::move(url)),
      purpose_(purpose),
      trim_(duration, frameRate.value_or(RecordingTrim::fallbackFrameRate)),
      player_(std::move(player)) {
  ticker_.setInterval(tickInterval);
  connect(&ticker_, &QTimer::timeout, this, [this] { tick(player_->position()); });
  // Runs while paused too, so the playhead also follows the player then.
  ticker_.start();
  loadFrames();
}

TrimSession::~TrimSession() = default;

void TrimSession::loadFrames() {
  // Copies for the work on the pool, which must not reach into the session.
  std::filesystem::path movie = url_;
  double duration = trim_.duration;
  frameJob_ = Background::run(
      Background::pool(), this,
      [movie, duration](const Background::Token& token) { return filmstrip(movie, duration, token.stopToken()); },
      [this](std::vector<QImage> pictures) {
        frames_ = std::move(pictures);
        Q_EMIT framesLoaded();
        Q_EMIT changed();
      });
}

void TrimSession::setCurrent(double seconds) {
  // Without this, a paused player would cause a repaint on every tick.
  if (current_ == seconds) return;
  current_ = seconds;
  Q_EMIT changed();
}

void TrimSession::tick(double seconds) {
  // NaN never equals itself, so it would pass the check in setCurrent each time.
  if (!std::isfinite(seconds)) return;
  setCurrent(seconds);
  // Wraps half a frame early, since ticks rarely land on the end itself: at 30 frames a second and
  // an end of 10 s, from about 9.983 s.
  if (playing_ && seconds >= trim_.end - 0.5 / trim_.frameRate) {
    setCurrent(trim_.start);
    player_->seek(trim_.start);
    player_->play();
  }
}

void TrimSession::togglePlay() {
  if (playing_) {
    player_->pause();
    playing_ = false;
  } else {
    double from = trim_.playhead(current_);
    current_ = from;
    player_->seek(from);
    player_->play();
    playing_ = true;
  }
  Q_EMIT changed();
}

void TrimSession::pause(double at) {
  player_->pause();
  playing_ = false;
  current_ = at;
  player_->seek(at);
  Q_EMIT changed();
}

void TrimSession::moveStart(double seconds) {
  trim_.moveStart(seconds);
  // Uses the start the trim settled on, which may differ from the time asked for.
  pause(trim_.start);
}

void TrimSession::moveEnd(double seconds) {
  trim_.moveEnd(seconds);
  // The end is where the last kept picture stops, so one frame earlier is shown: 9.96 s for an end
  // of 10 s and frames of 0.04 s. A range shorter than a frame shows its start.
  pause(std::max(trim_.start, trim_.end - trim_.frameDuration()));
}

void TrimSession::close() {
  if (closed_) return;
  closed_ = true;
  player_->pause();
  ticker_.stop();
  frameJob_.stop();
}

}  // namespace pictrove
