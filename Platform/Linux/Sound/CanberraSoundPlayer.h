#pragma once
#include "Platform/SoundPlayer.h"

struct ca_context;

namespace pictrove {

// Event sounds through libcanberra; silent where no sound server answers.
class CanberraSoundPlayer final : public SoundPlayer {
 public:
  CanberraSoundPlayer();
  ~CanberraSoundPlayer() override;
  void play(Sound sound) override;

 private:
  ca_context* context_ = nullptr;
  bool failed_ = false;
};

}  // namespace pictrove
