/*
 * Maps a dropped file's extension to an action, and prepares the settings and base name for
 * compressing a video.
 */
#include "Core/QuickAccess/NotchDrop.h"

#include "Core/Base/FilePath.h"
#include "Core/Base/Saturating.h"
#include "Core/Base/UniformTypes.h"

namespace pictrove::NotchDrop {

DroppedFileAction action(std::string_view fileExtension) {
  auto type = UniformTypes::forExtension(fileExtension);
  // An extension without a known type is refused before any conformance is asked.
  if (!type) return DroppedFileAction::unsupported;
  if (UniformTypes::conforms(*type, "public.image")) return DroppedFileAction::annotate;
  if (UniformTypes::conforms(*type, "public.movie")) return DroppedFileAction::compress;
  return DroppedFileAction::unsupported;
}

RecordingPlan::PostProcessing compression(const RecordingPreferences& preferences) {
  RecordingPlan::PostProcessing post;
  post.compress = true;
  // Decimal megabytes; a limit that is no number at all reads as the least.
  double megabytes = preferences.compressTargetMB;
  // NaN fails every ordered comparison, so this negated form catches it where megabytes < 0.5
  // would not.
  if (!(megabytes >= 0.5)) megabytes = 0.5;
  // A limit of 25 becomes 25,000,000 bytes, and the least is 500,000.
  post.targetBytes = Saturating::rounded(megabytes * 1'000'000);
  post.codec = preferences.codec;
  post.keepSound = true;
  post.keepOriginal = false;
  post.videoPreset = preferences.videoPreset;
  return post;
}

std::string compressedBaseName(const std::filesystem::path& file) {
  return FilePath::stem(FilePath::lastComponent(file.string())) + " compressed";
}

}  // namespace pictrove::NotchDrop
