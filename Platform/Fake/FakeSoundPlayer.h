/*
 * Keeps each requested sound in call order, repeats included, and plays nothing.
 */
#pragma once
#include <vector>

#include "Platform/SoundPlayer.h"

namespace pictrove {

class FakeSoundPlayer final : public SoundPlayer {
 public:
  std::vector<Sound> played;
  void play(Sound sound) override { played.push_back(sound); }
};

}  // namespace pictrove
