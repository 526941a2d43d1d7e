#pragma once
#include <memory>

#include "Platform/SoundPlayer.h"

namespace pictrove {

// Event sounds through libcanberra; silent where no sound server answers.
// Sounds are played on a lane of their own: opening the sound system reads
// its settings and theme from disk and may wait on the sound server.
class CanberraSoundPlayer final : public SoundPlayer {
 public:
  CanberraSoundPlayer();
  ~CanberraSoundPlayer() override;
  void play(Sound sound) override;

 private:
  // Used by the lane's jobs one at a time; the last of them or the player
  // closes it.
  struct Context;
  std::shared_ptr<Context> context_;
};

}  // namespace pictrove
