// The application's video transcoder: the module's, loaded on first use.

#include "CompressionEngine/Media/Transcoder.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::engine {

Outcome<std::monostate> Transcoder::run(const Job& job) {
  auto* module = MediaModule::media();
  if (!module) return EngineFailure(MediaError::encodingFailed(MediaModule::mediaFailure()));
  return module->transcode(job);
}

std::pair<int, int> Transcoder::frameRate(double framesPerSecond) {
  auto* module = MediaModule::media();
  return module ? module->frameRate(framesPerSecond) : std::pair{30, 1};
}

}  // namespace pictrove::engine
