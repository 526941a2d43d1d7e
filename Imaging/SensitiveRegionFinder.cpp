/*
 * Finds the parts of an image to hide, in its text and optionally its faces, and can give back a
 * copy with them pixelated. Text is read first, then faces are detected, and find joins both into
 * Findings. The overloads that take a RecognizedText skip the reading, and the redacted that takes
 * Findings runs neither step, so earlier results can be used again. A recognition error from
 * either step is passed on unchanged.
 */
#include "Imaging/SensitiveRegionFinder.h"

#include <algorithm>
#include <set>

#include "Core/AI/TextRegionMapping.h"
#include "Core/Annotation/AnnotationDocument.h"
#include "Imaging/AnnotationRenderer.h"
#include "Imaging/FaceDetector.h"
#include "Imaging/TextRecognition.h"

namespace pictrove::SensitiveRegionFinder {

namespace {

Size sizeOf(const QImage& image) { return {static_cast<double>(image.width()), static_cast<double>(image.height())}; }

}  // namespace

// Regions that miss `source` are dropped and the others mapped to the copy. `shown`, which may be
// null, counts findings and not rectangles: regions numbered 0, 0 and 2 give three rectangles but
// a count of 2.
std::vector<Rect> Findings::on(const Rect& source, Size copySize, std::size_t* shown) const {
  std::vector<Rect> out;
  std::set<std::size_t> seen;
  const Rect bounds = source.standardized();
  for (const auto& region : regions) {
    if (!region.rect.intersects(bounds)) continue;
    out.push_back(TextRegionMapping::onCopy(region.rect, bounds, copySize));
    seen.insert(region.finding);
  }
  if (shown) *shown = seen.size();
  return out;
}

std::variant<RecognizedText, RecognitionError> readText(const QImage& image, double scale) {
  return TextRecognition::recognize(image, false, scale < 1.5);
}

std::variant<Findings, RecognitionError> find(const RecognizedText& text, const QImage& image, double scale,
                                              bool includeFaces) {
  Findings out;
  out.size = sizeOf(image);
  std::vector<Rect> faces;
  if (includeFaces) {
    auto found = FaceDetector::faces(image);
    // A failed detection fails the whole search, even with the text already read, instead of
    // passing off the text's regions as everything.
    if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
    faces = std::get<std::vector<Rect>>(std::move(found));
  }
  out.page = PageRedaction::of(text, out.size, scale, faces);
  out.regions = out.page.regions;
  // Face numbers carry on from the page's count: with 3 there, two faces get 3 and 4, so each
  // counts as a finding of its own.
  for (const auto& face : faces) out.regions.push_back({face, out.page.count() + out.faces++});
  return out;
}

std::variant<Findings, RecognitionError> find(const QImage& image, double scale, bool includeFaces) {
  auto text = readText(image, scale);
  // Returns before any face detection, so a text failure is what gets reported even when faces
  // were asked for too.
  if (auto* error = std::get_if<RecognitionError>(&text)) return *error;
  return find(std::get<RecognizedText>(text), image, scale, includeFaces);
}

namespace {

std::variant<std::vector<Rect>, RecognitionError> rectsOf(std::variant<Findings, RecognitionError> found) {
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  std::vector<Rect> out;
  for (const auto& region : std::get<Findings>(found).regions) out.push_back(region.rect);
  return out;
}

// Moves the result into the wider type, which can also hold a RecognitionError.
RedactedResult widened(std::variant<std::optional<Redacted>, RedactionFailed> result) {
  if (auto* failed = std::get_if<RedactionFailed>(&result)) return *failed;
  return std::get<std::optional<Redacted>>(result);
}

}  // namespace

std::variant<std::vector<Rect>, RecognitionError> regions(const RecognizedText& text, const QImage& image,
                                                          double scale, bool includeFaces) {
  return rectsOf(find(text, image, scale, includeFaces));
}

std::variant<std::vector<Rect>, RecognitionError> regions(const QImage& image, double scale, bool includeFaces) {
  return rectsOf(find(image, scale, includeFaces));
}

std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const QImage& image, double scale,
                                                                           bool includeFaces) {
  auto found = regions(image, scale, includeFaces);
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  return TextRegionMapping::redactionItems(std::get<std::vector<Rect>>(found), sizeOf(image), scale,
                                           RedactionStyle::pixelate);
}

// An empty optional means there was nothing to hide here. Callers must keep it apart from
// RedactionFailed, where there were regions to hide but rendering gave no image.
std::variant<std::optional<Redacted>, RedactionFailed> redacted(const QImage& copy, const Findings& findings,
                                                                double scale, std::optional<Rect> source) {
  std::size_t shown = 0;
  const std::vector<Rect> rects = findings.on(source.value_or(findings.whole()), sizeOf(copy), &shown);
  auto items = TextRegionMapping::redactionItems(rects, sizeOf(copy), scale, RedactionStyle::pixelate);
  if (items.empty() || shown == 0) return std::optional<Redacted>();
  // The document takes a scale of zero or less as 1, while the item mapping above gets the scale
  // as given.
  AnnotationDocument document(sizeOf(copy), scale > 0 ? scale : 1, std::move(items), std::nullopt);
  auto rendered = AnnotationRenderer::render(document, copy, true);
  if (!rendered) return RedactionFailed{};
  return std::optional<Redacted>(Redacted{*rendered, static_cast<int>(shown)});
}

RedactedResult redacted(const RecognizedText& text, const QImage& image, double scale, bool includeFaces) {
  auto found = find(text, image, scale, includeFaces);
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  return widened(redacted(image, std::get<Findings>(found), scale));
}

RedactedResult redacted(const QImage& image, double scale, bool includeFaces) {
  auto found = find(image, scale, includeFaces);
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  return widened(redacted(image, std::get<Findings>(found), scale));
}

}  // namespace pictrove::SensitiveRegionFinder
