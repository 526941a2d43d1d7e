#pragma once

namespace pictrove {

// Event sounds of the desktop's sound theme.
class SoundPlayer {
 public:
  enum class Sound { shutter, screenCapture };
  virtual ~SoundPlayer() = default;
  virtual void play(Sound sound) = 0;
};

}  // namespace pictrove
