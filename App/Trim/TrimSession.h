#pragma once
// The model behind one trim window: the range being chosen, the preview that
// loops between the handles while it plays, the playhead and the ten
// pictures of the filmstrip, decoded in the background.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QObject>
#include <QTimer>

#include "Platform/PreviewPlayer.h"
#include "Background/Background.h"
#include "Core/Recording/RecordingTrim.h"

namespace pictrove {

class TrimSession final : public QObject {
  Q_OBJECT

 public:
  enum class Purpose { newRecording, savedRecording };

  static constexpr int filmstripCount = 10;
  static constexpr int filmstripSide = 240;
  // How often the playhead follows the player, in milliseconds (1/30 s).
  static constexpr int tickInterval = 33;

  // The whole range of a recording of `duration` seconds; without a frame
  // rate it is trimmed at 30 frames a second.
  TrimSession(std::filesystem::path url, double duration, std::optional<double> frameRate, Purpose purpose,
              std::unique_ptr<PreviewPlayer> player);
  ~TrimSession() override;

  const std::filesystem::path& url() const { return url_; }
  Purpose purpose() const { return purpose_; }
  const RecordingTrim& trim() const { return trim_; }
  const std::vector<QImage>& frames() const { return frames_; }
  bool playing() const { return playing_; }
  double current() const { return current_; }
  PreviewPlayer& player() { return *player_; }
  bool isClosed() const { return closed_; }

  // Plays from the playhead when it lies inside the range, else from the start.
  void togglePlay();
  // Move a handle by the trim's rules, then show, paused, the first or last
  // picture kept.
  void moveStart(double seconds);
  void moveEnd(double seconds);
  void pause(double at);
  // Stops playback and the playhead; once, when the window answers.
  void close();
  // One report of the player's time; while playing, the end of the range
  // jumps back to its start.
  void tick(double seconds);

 Q_SIGNALS:
  void changed();
  void framesLoaded();

 private:
  void setCurrent(double seconds);
  void loadFrames();

  std::filesystem::path url_;
  Purpose purpose_;
  RecordingTrim trim_;
  std::vector<QImage> frames_;
  bool playing_ = false;
  double current_ = 0;
  bool closed_ = false;
  std::unique_ptr<PreviewPlayer> player_;
  QTimer ticker_;
  Background::Job frameJob_;
};

}  // namespace pictrove
