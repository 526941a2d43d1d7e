// The application's sound extraction for speech: the module's, loaded on first use.

#include "Recording/SpeechAudio.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::SpeechAudio {

// Without the module this says false, so false doesn't prove that the file is silent.
bool hasSound(const std::filesystem::path& file) {
  auto* module = MediaModule::media();
  return module && module->hasSound(file);
}

// A missing module gives the failed outcome with the load problem as its message, and no wav is
// written.
Extraction extract(const std::filesystem::path& movie, const std::filesystem::path& wav) {
  auto* module = MediaModule::media();
  if (!module) return Extraction{Extraction::Outcome::failed, MediaModule::mediaFailure()};
  return module->extractSpeech(movie, wav);
}

// Empty optional when there is no module, which differs from a present but empty list of samples.
std::optional<std::vector<std::int16_t>> readWav(const std::filesystem::path& wav) {
  auto* module = MediaModule::media();
  if (!module) return std::nullopt;
  return module->readWav(wav);
}

}  // namespace pictrove::SpeechAudio
