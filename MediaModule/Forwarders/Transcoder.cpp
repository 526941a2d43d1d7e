// The application's video transcoder: the module's, loaded on first use.

#include "Engine/Media/Transcoder.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::engine {

Outcome<std::monostate> Transcoder::run(const Job& job) {
  auto* module = MediaModule::functions();
  if (!module) return EngineFailure(MediaError::encodingFailed(MediaModule::loadFailure()));
  return module->transcode(job);
}

std::pair<int, int> Transcoder::frameRate(double framesPerSecond) {
  auto* module = MediaModule::functions();
  return module ? module->frameRate(framesPerSecond) : std::pair{30, 1};
}

}  // namespace pictrove::engine
