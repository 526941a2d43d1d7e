#include "Platform/Linux/Sound/CanberraSoundPlayer.h"

#include <canberra.h>

namespace pictrove {

// The sound system is opened on the first sound, so that a person who keeps
// sounds off never pays for it.
CanberraSoundPlayer::CanberraSoundPlayer() = default;

CanberraSoundPlayer::~CanberraSoundPlayer() {
  if (context_ != nullptr) ca_context_destroy(context_);
}

void CanberraSoundPlayer::play(Sound sound) {
  if (context_ == nullptr && !failed_) failed_ = ca_context_create(&context_) != CA_SUCCESS;
  if (context_ == nullptr) return;
  const char* id = sound == Sound::shutter ? "camera-shutter" : "screen-capture";
  ca_context_play(context_, 0, CA_PROP_EVENT_ID, id, CA_PROP_EVENT_DESCRIPTION, "Screenshot taken", nullptr);
}

}  // namespace pictrove
