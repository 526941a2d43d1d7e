#include "Imaging/TextReader.h"

#include "Imaging/TextRecognition.h"

namespace pictrove::TextReader {

RecognizedPage page(const RecognizedText& text) {
  std::vector<RecognizedLine> lines;
  lines.reserve(text.lines.size());
  for (const auto& line : text.lines) lines.push_back({line.text, line.box});
  return RecognizedPage(std::move(lines));
}

std::variant<RecognizedPage, RecognitionError> read(const QImage& image, bool correctsLanguage) {
  auto recognized = TextRecognition::recognize(image, correctsLanguage);
  if (auto* error = std::get_if<RecognitionError>(&recognized)) return *error;
  return page(std::get<RecognizedText>(recognized));
}

}  // namespace pictrove::TextReader
