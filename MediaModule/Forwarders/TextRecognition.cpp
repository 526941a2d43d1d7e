// The application's text reader: the text worker's, which keeps its engines
// as long as it runs.

#include "Imaging/TextRecognition.h"

#include "MediaModule/TextWorkers.h"

namespace pictrove::TextRecognition {

std::variant<RecognizedText, RecognitionError> recognize(const QImage& image, bool correctsLanguage,
                                                         bool smallType) {
  return TextWorkers::recognize(image, correctsLanguage, smallType);
}

void prepare(bool correctsLanguage, QSize size) {
  if (!size.isEmpty()) TextWorkers::prepare(correctsLanguage, size);
}

void releaseIdleEngines() { TextWorkers::endIdle(); }

// Here the engines go with their worker, after its quiet period.
void releaseIdleEnginesAfter(std::chrono::milliseconds idle) { TextWorkers::setQuietPeriod(idle); }

std::size_t idleEngineCount() { return TextWorkers::idleCount(); }

}  // namespace pictrove::TextRecognition
