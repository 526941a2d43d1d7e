#include "Platform/Linux/Sound/CanberraSoundPlayer.h"

#include <canberra.h>

#include "Background/Background.h"

namespace pictrove {

struct CanberraSoundPlayer::Context {
  ca_context* context = nullptr;
  bool failed = false;
  ~Context() {
    if (context != nullptr) ca_context_destroy(context);
  }
};

// The sound system is opened on the first sound, so that a person who keeps
// sounds off never pays for it.
CanberraSoundPlayer::CanberraSoundPlayer() : context_(std::make_shared<Context>()) {}

CanberraSoundPlayer::~CanberraSoundPlayer() = default;

void CanberraSoundPlayer::play(Sound sound) {
  const char* id = sound == Sound::shutter ? "camera-shutter" : "screen-capture";
  Background::run(Background::lane("Sound"), [context = context_, id] {
    if (context->context == nullptr && !context->failed) context->failed = ca_context_create(&context->context) != CA_SUCCESS;
    if (context->context == nullptr) return;
    ca_context_play(context->context, 0, CA_PROP_EVENT_ID, id, CA_PROP_EVENT_DESCRIPTION, "Screenshot taken", nullptr);
  });
}

}  // namespace pictrove
