// The application's speech recogniser: the module's, loaded on first use.

#include "Recording/SpeechRecognizer.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::SpeechRecognizer {

Recognition recognize(const std::vector<std::int16_t>& samples, const std::filesystem::path& model) {
  auto* module = MediaModule::media();
  if (!module) return Recognition{{}, MediaModule::mediaFailure()};
  return module->recognizeSpeech(samples, model);
}

}  // namespace pictrove::SpeechRecognizer
