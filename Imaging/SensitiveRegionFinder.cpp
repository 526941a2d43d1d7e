#include "Imaging/SensitiveRegionFinder.h"

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/TextRegionMapping.h"
#include "Imaging/AnnotationRenderer.h"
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

namespace {

Size sizeOf(const QImage& image) { return {static_cast<double>(image.width()), static_cast<double>(image.height())}; }

std::variant<std::vector<AnnotationItem>, RecognitionError> itemsFor(
    std::variant<std::vector<Rect>, RecognitionError> found, const QImage& image, double scale) {
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  return TextRegionMapping::redactionItems(std::get<std::vector<Rect>>(found), sizeOf(image), scale,
                                           RedactionStyle::pixelate);
}

RedactedResult redactedWith(std::variant<std::vector<AnnotationItem>, RecognitionError> found, const QImage& image,
                            double scale) {
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  auto& items = std::get<std::vector<AnnotationItem>>(found);
  if (items.empty()) return std::optional<Redacted>();
  const int count = static_cast<int>(items.size());
  AnnotationDocument document(sizeOf(image), scale > 0 ? scale : 1, std::move(items), std::nullopt);
  auto rendered = AnnotationRenderer::render(document, image, true);
  if (!rendered) return RedactionFailed{};
  return std::optional<Redacted>(Redacted{*rendered, count});
}

}  // namespace

std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const QImage& image, double scale,
                                                                           bool includeFaces) {
  return itemsFor(regions(image, includeFaces), image, scale);
}

std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const RecognizedText& text,
                                                                           const QImage& image, double scale,
                                                                           bool includeFaces) {
  return itemsFor(regions(text, image, includeFaces), image, scale);
}

RedactedResult redacted(const QImage& image, double scale, bool includeFaces) {
  return redactedWith(redactionItems(image, scale, includeFaces), image, scale);
}

RedactedResult redacted(const RecognizedText& text, const QImage& image, double scale, bool includeFaces) {
  return redactedWith(redactionItems(text, image, scale, includeFaces), image, scale);
}

}  // namespace pictrove::SensitiveRegionFinder
