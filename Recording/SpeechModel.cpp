// What the speech model needs on disk, apart from the recogniser, so that
// asking whether speech is available loads no recogniser.
#include "Recording/SpeechRecognizer.h"

namespace pictrove::SpeechRecognizer {

ModelFiles modelFiles(const std::filesystem::path& model) {
  return {model / "en-us", model / "en-us.lm.bin", model / "cmudict-en-us.dict"};
}

bool isInstalled(const std::filesystem::path& model) {
  std::error_code error;
  const ModelFiles f = modelFiles(model);
  return std::filesystem::is_regular_file(f.acoustic / "mdef", error) &&
         std::filesystem::is_regular_file(f.language, error) && std::filesystem::is_regular_file(f.dictionary, error);
}

}  // namespace pictrove::SpeechRecognizer
