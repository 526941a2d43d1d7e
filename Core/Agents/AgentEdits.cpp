/*
 * Turns a requested edit into values to carry out and sentences to show. Sizes and crops are
 * worked out against the current image and refused with AgentUsageError when they can't be met,
 * while marks become annotation items with fresh identifiers. Other functions classify a path by
 * its extension, match it against recent captures, and word the edit for people and for the new
 * file's name. The functions share no mutable state and can be called in any order, but several
 * depend on the alternatives of AgentEdit and AgentResize, so a new kind of edit has to be added
 * here too.
 */
#include "Core/Agents/AgentEdits.h"

#include <algorithm>
#include <filesystem>

#include "Core/Agents/AgentNumberText.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Annotation/AnnotationDocument.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Base/Rounding.h"
#include "Core/Base/Unicode.h"

namespace pictrove::AgentEdits {

namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

bool isCaptureFile(const std::string& path, const std::vector<std::string>& recentPaths,
                   const std::function<std::string(const std::string&)>& resolved) {
  // The match is an exact string comparison, so both sides must go through the same resolver. The
  // target is resolved once, the recent paths one by one until one matches, and an empty list
  // gives false.
  const std::string target = resolved(path);
  return std::any_of(recentPaths.begin(), recentPaths.end(),
                     [&](const std::string& recent) { return resolved(recent) == target; });
}

std::optional<CaptureKind> kind(std::string_view path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // extension() keeps its dot, and this test guards the substr(1) below, which would throw on an
  // empty string. A name such as ".png" counts as having no extension. "Clip.MOV" goes from ".MOV"
  // to "mov" and is a recording.
  if (extension.empty()) return std::nullopt;
  extension = Unicode::lowercased(extension.substr(1));
  for (auto image : AgentTargets::imageExtensions)
    if (extension == image) return CaptureKind::screenshot;
  for (auto video : videoExtensions)
    if (extension == video) return CaptureKind::recording;
  return std::nullopt;
}

Size pixelSize(const AgentResize& resize, Size current) {
  const double w = current.width, h = current.height;
  // Both sides are divisors further down, so an empty image is refused before any arithmetic.
  if (w < 1 || h < 1) throw AgentUsageError("The image is empty.");
  double width = 0, height = 0;
  if (const auto* scale = std::get_if<AgentResize::Scale>(&resize.value)) {
    width = w * scale->factor;
    height = h * scale->factor;
  } else {
    const auto& size = std::get<AgentResize::Size>(resize.value);
    if (size.width && size.height) {
      width = static_cast<double>(*size.width);
      height = static_cast<double>(*size.height);
    } else if (size.width) {
      width = static_cast<double>(*size.width);
      // A single given side sets the other by the image's proportions: a 1200 by 800 image with
      // width 500 gets height 800 * 500 / 1200 = 333.33, which rounds to 333.
      height = h * width / w;
    } else if (size.height) {
      height = static_cast<double>(*size.height);
      width = w * height / h;
    } else {
      throw AgentUsageError("edit resize needs --width, --height or --scale.");
    }
  }
  // Rounding comes before the range test, so the limits apply to the whole pixels that are
  // returned and the message shows those same numbers.
  width = Rounding::rounded(width);
  height = Rounding::rounded(height);
  // The test states what is accepted, so a NaN side fails every comparison and ends in the refusal
  // as well.
  if (width >= 1 && height >= 1 && width <= maximumSide && height <= maximumSide) return {width, height};
  throw AgentUsageError("The new size would be " + AgentNumberText::whole(width) + " \u00D7 " +
                        AgentNumberText::whole(height) + " pixels; keep each side from 1 to " +
                        AgentNumberText::whole(maximumSide) + ".");
}

Rect cropRect(const Rect& rect, Size imageSize) {
  const AnnotationDocument document(imageSize, 1, {}, std::nullopt);
  if (auto crop = document.normalizedCrop(rect)) return *crop;
  // Both refusals end with this text, which already carries the closing full stop.
  const std::string size =
      AgentNumberText::whole(imageSize.width) + " \u00D7 " + AgentNumberText::whole(imageSize.height) + " image.";
  // Reached only when normalizedCrop gives nothing. A rectangle that covers the full bounds would
  // change nothing, and whatever else was refused is reported as lying outside.
  if (rect.standardized().contains(document.bounds())) throw AgentUsageError("That crop keeps the whole " + size);
  throw AgentUsageError("That crop is outside the " + size);
}

std::vector<AnnotationItem> annotationItems(const std::vector<AgentMark>& marks, AnnotationColor color) {
  const AnnotationStyle style{color, 4};
  std::vector<AnnotationItem> items;
  for (const auto& mark : marks) {
    // The last branch takes whatever is left to be a Step. Another kind of mark needs its own
    // branch before it, or std::get would throw std::bad_variant_access instead of a usage error.
    // A step starts with number 0 until the document renumbers its counters.
    AnnotationShape shape;
    if (const auto* arrow = std::get_if<AgentMark::Arrow>(&mark.value))
      shape = ArrowShape{arrow->from, arrow->to};
    else if (const auto* box = std::get_if<AgentMark::Box>(&mark.value))
      shape = RectangleShape{box->rect, false};
    else if (const auto* text = std::get_if<AgentMark::Text>(&mark.value))
      shape = TextShape{text->at, text->text, 24};
    else
      shape = CounterShape{std::get<AgentMark::Step>(mark.value).at, 0};
    items.push_back({Uuid::random(), shape, style});
  }
  return items;
}

std::string editedBaseName(std::string_view baseName, const AgentEdit& edit) {
  // Indexed by the variant, so the words must stay in the order of AgentEdit's alternatives.
  static constexpr std::string_view words[] = {"cropped", "annotated", "redacted", "resized", "compressed", "beautified"};
  return std::string(baseName) + " " + std::string(words[edit.value.index()]);
}

std::string describe(const AgentEdit& edit) {
  if (const auto* crop = std::get_if<AgentEdit::Crop>(&edit.value))
    return "crop to " + AgentNumberText::rect(crop->rect, "pixels");
  if (const auto* annotate = std::get_if<AgentEdit::Annotate>(&edit.value))
    return counted(annotate->marks.size(), "mark", "marks") + " in " + std::string(toString(annotate->color));
  if (const auto* redact = std::get_if<AgentEdit::Redact>(&edit.value)) {
    // An empty region list is a valid request, since the finder's own results are hidden anyway.
    if (redact->regions.empty()) return "hide what the finder sees";
    return "hide " + counted(redact->regions.size(), "region", "regions");
  }
  if (const auto* resize = std::get_if<AgentEdit::Resize>(&edit.value)) {
    if (const auto* scale = std::get_if<AgentResize::Scale>(&resize->resize.value))
      return "resize by " + AgentNumberText::shortest(scale->factor);
    const auto& size = std::get<AgentResize::Size>(resize->resize.value);
    // A side that wasn't given reads "auto": width 800 alone gives "resize to 800 × auto pixels".
    auto side = [](std::optional<std::int64_t> v) { return v ? std::to_string(*v) : std::string("auto"); };
    return "resize to " + side(size.width) + " \u00D7 " + side(size.height) + " pixels";
  }
  if (const auto* compress = std::get_if<AgentEdit::Compress>(&edit.value)) {
    // A target size takes precedence over a quality in the text; with neither given, the quality
    // is shown as 0.7.
    if (compress->targetMB) return "compress under " + AgentNumberText::shortest(*compress->targetMB) + " MB";
    return "compress at quality " + AgentNumberText::shortest(compress->quality.value_or(0.7));
  }
  return "beautify with " + std::get<AgentEdit::Beautify>(edit.value).options.summary();
}

std::optional<std::string> copyNotSmaller(std::string_view name, std::int64_t sourceBytes, std::int64_t copyBytes,
                                          std::optional<std::int64_t> goalBytes) {
  // A copy of equal size counts as not smaller and is explained below.
  if (copyBytes < sourceBytes) return std::nullopt;
  const std::string file(name);
  // For a source of 400,000 bytes and a copy of 450,000, a goal of 500,000 was met before
  // compressing and gets this sentence; a goal of 300,000, or none, gets the one below.
  if (goalBytes && sourceBytes <= *goalBytes)
    return file + " is already smaller than " + ByteCountText::file(*goalBytes) + " (" +
           ByteCountText::file(sourceBytes) + "), so nothing was written.";
  return "A compressed copy of " + file + " wouldn't be smaller (" + ByteCountText::file(copyBytes) + " against " +
         ByteCountText::file(sourceBytes) + "), so nothing was written.";
}

}  // namespace pictrove::AgentEdits
