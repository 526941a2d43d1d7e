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

std::variant<Findings, RecognitionError> find(const RecognizedText& text, const QImage& image, bool includeFaces) {
  Findings out;
  out.size = sizeOf(image);
  // The page in reading order, each of its lines one of the recognised ones.
  std::vector<RecognizedLine> lines;
  lines.reserve(text.lines.size());
  for (const auto& line : text.lines) lines.push_back({line.text, line.box});
  const std::vector<std::size_t> order = RecognizedPage::readingOrderOf(lines);
  RecognizedPage page;
  for (std::size_t i : order) page.lines.push_back(std::move(lines[i]));
  out.text = PageFindings::of(page);
  for (const auto& piece : out.text.pieces) {
    const auto& line = text.lines[order[piece.line]];
    // The whole words over the whole line: the recogniser's boxes of single
    // characters miss a line's ascenders and descenders, and on re-encoded
    // or scaled type they may lie a good part of a line off.
    const CharacterRange words = TextRegionMapping::wholeWord(line.text, piece.range);
    const Rect part = line.boxOf(words).value_or(TextRegionMapping::slice(line.box, line.text, words));
    out.regions.push_back(
        {TextRegionMapping::pixelRect(TextRegionMapping::acrossLine(part, line.box), out.size), piece.finding});
  }
  if (includeFaces) {
    auto faces = FaceDetector::faces(image);
    if (auto* error = std::get_if<RecognitionError>(&faces)) return *error;
    for (const auto& face : std::get<std::vector<Rect>>(faces))
      out.regions.push_back({face, out.text.count() + out.faces++});
  }
  return out;
}

std::variant<Findings, RecognitionError> find(const QImage& image, double scale, bool includeFaces) {
  auto text = readText(image, scale);
  if (auto* error = std::get_if<RecognitionError>(&text)) return *error;
  return find(std::get<RecognizedText>(text), image, includeFaces);
}

namespace {

std::variant<std::vector<Rect>, RecognitionError> rectsOf(std::variant<Findings, RecognitionError> found) {
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  std::vector<Rect> out;
  for (const auto& region : std::get<Findings>(found).regions) out.push_back(region.rect);
  return out;
}

RedactedResult widened(std::variant<std::optional<Redacted>, RedactionFailed> result) {
  if (auto* failed = std::get_if<RedactionFailed>(&result)) return *failed;
  return std::get<std::optional<Redacted>>(result);
}

}  // namespace

std::variant<std::vector<Rect>, RecognitionError> regions(const RecognizedText& text, const QImage& image,
                                                          bool includeFaces) {
  return rectsOf(find(text, image, includeFaces));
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

std::variant<std::optional<Redacted>, RedactionFailed> redacted(const QImage& copy, const Findings& findings,
                                                                double scale, std::optional<Rect> source) {
  std::size_t shown = 0;
  const std::vector<Rect> rects = findings.on(source.value_or(findings.whole()), sizeOf(copy), &shown);
  auto items = TextRegionMapping::redactionItems(rects, sizeOf(copy), scale, RedactionStyle::pixelate);
  if (items.empty() || shown == 0) return std::optional<Redacted>();
  AnnotationDocument document(sizeOf(copy), scale > 0 ? scale : 1, std::move(items), std::nullopt);
  auto rendered = AnnotationRenderer::render(document, copy, true);
  if (!rendered) return RedactionFailed{};
  return std::optional<Redacted>(Redacted{*rendered, static_cast<int>(shown)});
}

RedactedResult redacted(const RecognizedText& text, const QImage& image, double scale, bool includeFaces) {
  auto found = find(text, image, includeFaces);
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  return widened(redacted(image, std::get<Findings>(found), scale));
}

RedactedResult redacted(const QImage& image, double scale, bool includeFaces) {
  auto found = find(image, scale, includeFaces);
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  return widened(redacted(image, std::get<Findings>(found), scale));
}

}  // namespace pictrove::SensitiveRegionFinder
