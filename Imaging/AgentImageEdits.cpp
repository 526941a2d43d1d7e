/*
 * Crops, marks, redacts, resizes and compresses an image, leaving the one passed in unchanged. The
 * rules for crops and marks come from AgentEdits; marks and redactions are both drawn as items of
 * an annotation document given to AnnotationRenderer. Empty or error answers from the helpers are
 * turned into exceptions here, so a caller that gets a result has a finished one. Compressing to a
 * byte target alternates rounds of encoding with calls to the resizing.
 */
#include "Imaging/AgentImageEdits.h"

#include <cmath>

#include "Core/AI/TextRegionMapping.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Annotation/AnnotationDocument.h"
#include "Core/Base/Rounding.h"
#include "Imaging/AnnotationRenderer.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/SensitiveRegionFinder.h"

namespace pictrove::AgentImageEdits {

namespace {

Size sizeOf(const QImage& image) { return {static_cast<double>(image.width()), static_cast<double>(image.height())}; }

// A scale of zero or less becomes 1, because strokes and redaction blocks are sized by it. The
// document carries no crop, so the `true` given to the renderer cuts nothing off.
std::optional<QImage> rendered(const QImage& image, std::vector<AnnotationItem> items, double scale) {
  AnnotationDocument document(sizeOf(image), scale > 0 ? scale : 1, std::move(items), std::nullopt);
  return AnnotationRenderer::render(document, image, true);
}

QByteArray encoded(const QImage& image, ImageFormat format, double quality, double scale) {
  auto result = ImageExporter::encode(image, format, quality, scale);
  if (auto* error = std::get_if<ImagingError>(&result)) throw *error;
  return std::get<QByteArray>(result);
}

}  // namespace

QImage crop(const QImage& image, const Rect& rect) {
  Rect valid = AgentEdits::cropRect(rect, sizeOf(image));
  auto cropped = ImageCompositing::crop(image, valid);
  if (!cropped) throw AgentUsageError("The crop couldn't be made.");
  return *cropped;
}

QImage annotate(const QImage& image, const std::vector<AgentMark>& marks, AnnotationColor color, double scale) {
  auto out = rendered(image, AgentEdits::annotationItems(marks, color), scale);
  if (!out) throw AgentUsageError("The marks couldn't be drawn.");
  return *out;
}

std::pair<QImage, int> redact(const QImage& image, const std::vector<Rect>& regions, double scale, bool automatic,
                              const RecognizedText* recognized) {
  const Rect bounds(0, 0, image.width(), image.height());
  std::vector<AnnotationItem> items;
  for (const auto& region : regions) {
    Rect clipped = region.standardized().intersection(bounds);
    // What lies outside the image is dropped, and so is a remainder under one pixel wide or high:
    // in an image 100 wide, a region from 99.5 to 110 keeps 0.5 and is neither drawn nor counted.
    if (clipped.isEmpty() || clipped.width() < 1 || clipped.height() < 1) continue;
    items.push_back({Uuid::random(), RedactionShape{clipped, RedactionStyle::pixelate}, {AnnotationColor::red, 4}});
  }
  int count = static_cast<int>(items.size());
  if (automatic) {
    auto found = recognized ? SensitiveRegionFinder::find(*recognized, image, scale, true)
                            : SensitiveRegionFinder::find(image, scale, true);
    // Throwing here leaves the caller with no image at all, rather than one where only the given
    // rectangles are hidden.
    if (auto* error = std::get_if<RecognitionError>(&found)) throw *error;
    const auto& findings = std::get<SensitiveRegionFinder::Findings>(found);
    std::vector<Rect> rects;
    for (const auto& region : findings.regions) rects.push_back(region.rect);
    for (auto& item : TextRegionMapping::redactionItems(rects, sizeOf(image), scale, RedactionStyle::pixelate))
      items.push_back(std::move(item));
    // The total grows by the number of findings, not by the rectangles added for them, as the two
    // can differ.
    count += static_cast<int>(findings.count());
  }
  if (items.empty()) return {image, 0};
  auto out = rendered(image, std::move(items), scale);
  if (!out) throw AgentUsageError("The regions couldn't be hidden.");
  return {*out, count};
}

QImage resize(const QImage& image, Size size) {
  // Fractions are cut off, not rounded: 99.9 becomes 99, and 0.5 becomes 0 and is refused below.
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  if (width <= 0 || height <= 0 || image.isNull()) throw AgentUsageError("The image couldn't be resized.");
  QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (scaled.isNull()) throw AgentUsageError("The image couldn't be resized.");
  // This only labels the pixels with a colour space; it converts none of them.
  scaled.setColorSpace(ImageCompositing::workingColorSpace(image));
  return scaled;
}

Compressed compress(const QImage& image, ImageFormat format, double scale, std::optional<int> targetBytes,
                    std::optional<double> quality, std::optional<std::int64_t> sourceBytes) {
  if (format == ImageFormat::png) throw AgentUsageError("Compressing writes JPEG or HEIC, not PNG.");
  auto once = [&](double at) { return Compressed{encoded(image, format, at, scale), image.width(), image.height()}; };
  // `quality` counts only here; with a byte target it is not read.
  if (!targetBytes) return once(quality.value_or(0.7));
  if (sourceBytes && *sourceBytes <= *targetBytes) return once(qualitySteps[0]);

  // At most eight sizes, each at nine qualities, largest and best first.
  QImage current = image;
  for (int pass = 0; pass < 8; ++pass) {
    for (double step : qualitySteps) {
      QByteArray data = encoded(current, format, step, scale);
      // Qualities fall from 0.9, so the first result that fits is the best one at this size.
      if (data.size() <= *targetBytes) return {data, current.width(), current.height()};
    }
    // Each size is made from the one before: 1600 by 1200 goes to 1200 by 900, then 900 by 675.
    const auto width = Rounding::roundedInt(current.width() * 0.75), height = Rounding::roundedInt(current.height() * 0.75);
    // One short side is enough to stop: 20 by 400 would become 15 by 300, so the search ends and
    // the error below is thrown.
    if (width < 16 || height < 16) break;
    current = resize(current, {static_cast<double>(width), static_cast<double>(height)});
  }
  throw AgentUsageError("The image can't be made that small. Try a larger --size.");
}

}  // namespace pictrove::AgentImageEdits
