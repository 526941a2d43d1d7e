// The application's text reader: the text module's, loaded on first use.

#include "Imaging/TextRecognition.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::TextRecognition {

std::variant<RecognizedText, RecognitionError> recognize(const QImage& image, bool correctsLanguage) {
  auto* module = MediaModule::text();
  if (!module) return RecognitionError::textUnavailable;
  return module->recognizeText(image, correctsLanguage);
}

// Releasing engines never loads the module: with it out, there are none.
void releaseIdleEngines() {
  if (auto* module = MediaModule::loadedText()) module->releaseIdleEngines();
}

// The engines' life is kept in the module: setting it loads the module.
void releaseIdleEnginesAfter(std::chrono::milliseconds idle) {
  if (auto* module = MediaModule::text()) module->releaseIdleEnginesAfter(idle);
}

std::size_t idleEngineCount() {
  auto* module = MediaModule::loadedText();
  return module ? module->idleEngineCount() : 0;
}

}  // namespace pictrove::TextRecognition
