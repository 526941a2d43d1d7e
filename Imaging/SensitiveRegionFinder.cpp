#include "Imaging/SensitiveRegionFinder.h"

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/TextRegionMapping.h"
#include "Imaging/FaceDetector.h"
#include "Imaging/TextRecognition.h"

namespace pictrove::SensitiveRegionFinder {

std::variant<std::vector<Rect>, RecognitionError> regions(const RecognizedText& text, const QImage& image,
                                                          bool includeFaces) {
  const Size size{static_cast<double>(image.width()), static_cast<double>(image.height())};
  std::vector<Rect> out;
  for (const auto& line : text.lines)
    for (const auto& match : SensitiveTextDetector::matches(line.text)) {
      Rect box = line.boxOf(match.range).value_or(TextRegionMapping::slice(line.box, line.text, match.range));
      out.push_back(TextRegionMapping::pixelRect(box, size));
    }
  if (includeFaces) {
    auto faces = FaceDetector::faces(image);
    if (auto* error = std::get_if<RecognitionError>(&faces)) return *error;
    for (const auto& face : std::get<std::vector<Rect>>(faces)) out.push_back(face);
  }
  return out;
}

std::variant<std::vector<Rect>, RecognitionError> regions(const QImage& image, bool includeFaces) {
  auto text = TextRecognition::recognize(image, false);
  if (auto* error = std::get_if<RecognitionError>(&text)) return *error;
  return regions(std::get<RecognizedText>(text), image, includeFaces);
}

}  // namespace pictrove::SensitiveRegionFinder
