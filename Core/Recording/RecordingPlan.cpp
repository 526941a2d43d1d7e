/*
 * Resolves a target and the user's preferences into fixed capture values once, in the constructor,
 * so later preference changes do not reach an existing plan. Sizes go through outputSize, which
 * rounds, limits and evens them. File names are chosen separately by destinations, which reads the
 * plan's postProcessing to tell whether a second file is needed.
 */
#include "Core/Recording/RecordingPlan.h"

#include <algorithm>

#include "Core/Base/FilePath.h"
#include "Core/Settings/OutputNaming.h"
#include "Core/Base/Rounding.h"
#include "Core/Base/Saturating.h"

namespace pictrove {

RecordingPlan::RecordingPlan(const Target& target, const RecordingPreferences& preferences) {
  Size pixels = target.pixelSize;
  if (target.kind == Target::Kind::area) {
    // An area comes in points, so 640.5 × 360 at scale 2 is 1281 × 720 pixels, later evened to
    // 1280 × 720. A scale below 1 counts as 1.
    double scale = std::max(1.0, target.scale);
    pixels = {target.rect.width() * scale, target.rect.height() * scale};
    // Kept in points and unrounded, unlike width and height.
    sourceRect = target.rect;
  }
  OutputSize size = outputSize(pixels, maximumLongSide(preferences.codec));
  width = size.width;
  height = size.height;
  frameRate = Rounding::clamped(preferences.frameRate, 1, 120);
  capturesSystemAudio = preferences.systemAudio;
  capturesMicrophone = preferences.microphone;
  showsCursor = preferences.showCursor;
  codec = preferences.codec;

  postProcessing.compress = preferences.autoCompress;
  // Decimal megabytes; a huge setting saturates rather than overflowing.
  postProcessing.targetBytes = Saturating::rounded(std::max(preferences.compressTargetMB, 0.5) * 1'000'000);
  postProcessing.codec = preferences.codec;
  postProcessing.keepSound = preferences.systemAudio || preferences.microphone;
  // Without compression the recording itself is the final file, so there is no separate original
  // to keep.
  postProcessing.keepOriginal = preferences.autoCompress && preferences.keepOriginal;
  postProcessing.videoPreset = preferences.videoPreset;
}

OutputSize RecordingPlan::outputSize(Size size, std::int64_t maximumLongSide) {
  OutputSize whole = OutputSize::videoSource(size);
  double longSide = static_cast<double>(std::max(whole.width, whole.height));
  // The cap at 1 prevents enlarging. With H.264, 5120 × 2880 gets the factor 0.8 and becomes 4096
  // × 2304.
  return whole.evenScaled(std::min(1.0, static_cast<double>(maximumLongSide) / longSide));
}

RecordingPlan::Destinations RecordingPlan::destinations(const std::filesystem::path& folder, std::string_view baseName,
                                                        const std::function<bool(const std::string&)>& exists) const {
  std::string finalName = OutputNaming::uniqueName(baseName, fileExtension, exists);
  Destinations result{folder / finalName, std::nullopt};
  if (!postProcessing.compress || !postProcessing.keepOriginal) return result;
  // Built from the name already made unique, not from baseName, so both files share a stem.
  result.original = folder / originalName(finalName, exists);
  return result;
}

std::string RecordingPlan::originalName(std::string_view finalName,
                                        const std::function<bool(const std::string&)>& exists) {
  return OutputNaming::uniqueName(FilePath::stem(finalName) + " original", fileExtension, exists);
}

}  // namespace pictrove
