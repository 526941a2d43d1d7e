/*
 * Plays capture sounds by event id through one libcanberra context, held for the player's life.
 */
#include "Platform/CanberraSoundPlayer.h"

#include <canberra.h>

namespace pictrove {

CanberraSoundPlayer::CanberraSoundPlayer() {
  // Null marks a failed creation, which turns play into a no-op.
  if (ca_context_create(&context_) != CA_SUCCESS) context_ = nullptr;
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
  if (context_ != nullptr) ca_context_destroy(context_);
}

void CanberraSoundPlayer::play(Sound sound) {
  if (context_ == nullptr) return;
  const char* id = sound == Sound::shutter ? "camera-shutter" : "screen-capture";
  // Returns without waiting for the sound to finish; the last null ends the property list.
  ca_context_play(context_, 0, CA_PROP_EVENT_ID, id, CA_PROP_EVENT_DESCRIPTION, "Screenshot taken", nullptr);
}

}  // namespace pictrove
