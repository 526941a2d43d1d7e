#pragma once
// English speech to timed words with the installed pocketsphinx model.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/AI/SpeechWords.h"

namespace pictrove::SpeechRecognizer {

// Where Debian's pocketsphinx-en-us puts its model.
inline const std::filesystem::path defaultModel = "/usr/share/pocketsphinx/model/en-us";

// The three files the decoder loads from a model folder.
struct ModelFiles {
  std::filesystem::path acoustic, language, dictionary;
};
ModelFiles modelFiles(const std::filesystem::path& model);

// Whether `model` holds the acoustic model, the language model and the
// dictionary. Only looks at files (SpeechModel.cpp), so asking loads no
// recogniser.
bool isInstalled(const std::filesystem::path& model);

struct Recognition {
  std::vector<SpeechWords::Segment> segments;  // every segment, fillers included
  std::optional<std::string> error;
};

// Decodes 16 kHz mono samples utterance by utterance, as the silences between
// them split the speech; times count from the first sample. Long sound is
// searched by several decoders side by side, one per core up to four.
Recognition recognize(const std::vector<std::int16_t>& samples, const std::filesystem::path& model = defaultModel);

// As above with a given number of decoders. The words and their times are the
// same for any number.
Recognition recognizeWith(const std::vector<std::int16_t>& samples, const std::filesystem::path& model,
                          unsigned decoders);

}  // namespace pictrove::SpeechRecognizer
