/*
 * Fills in engine settings, then runs the engine in two steps: the source is inspected, and what
 * the inspection found is compressed. The byte-limit overload and exportMovie only choose settings
 * and end in the compress overload that takes them, so inspection, the stop check and the clamping
 * of progress are written once. A failure at either step is returned as the engine gave it.
 * Nothing is kept between calls.
 */
#include "Recording/RecordingCompressor.h"

#include "CompressionEngine/Media/VideoCompressor.h"
#include "CompressionEngine/Media/VideoInspector.h"

namespace pictrove::RecordingCompressor {

namespace {

// Shared by both settings overloads. The byte-limit compress doesn't call it, which is why its
// output has no caps from a preset.
void applyCaps(engine::CompressionSettings& settings, VideoPreset preset) {
  settings.maxShortEdge = maximumShortSide(preset);
  settings.maxFrameRate = maximumFrameRate(preset);
}

}  // namespace

// The first test is negated so that NaN, which compares false with everything, also becomes 0. For
// example -0.2 and NaN give 0, 0.4 stays 0.4 and 1.3 gives 1.
double clampedFraction(double fraction) {
  if (!(fraction > 0)) return 0;
  return fraction > 1 ? 1 : fraction;
}

engine::CompressionSettings settings(const RecordingPlan::PostProcessing& postProcessing) {
  engine::CompressionSettings s;
  s.goal = engine::SizeGoal::maximum(postProcessing.targetBytes);
  // Anything other than HEVC ends up as H.264.
  s.codec = postProcessing.codec == RecordingPreferences::Codec::hevc ? engine::VideoCodec::hevc
                                                                       : engine::VideoCodec::h264;
  s.keepSound = postProcessing.keepSound;
  s.keepHDR = false;
  s.keepLocation = false;
  applyCaps(s, postProcessing.videoPreset);
  return s;
}

engine::CompressionSettings settings(VideoPreset preset) {
  engine::CompressionSettings s;
  s.goal = engine::SizeGoal::quality(engine::QualityMode::better);
  s.codec = engine::VideoCodec::h264;
  s.keepSound = true;
  applyCaps(s, preset);
  return s;
}

engine::Outcome<Result> compress(const std::filesystem::path& source, const engine::CompressionSettings& settings,
                                 const std::filesystem::path& folder, const std::string& fileName,
                                 const Progress& progress, std::stop_token stop) {
  auto inspected = engine::VideoInspector::inspect(source);
  if (auto* failure = std::get_if<engine::EngineFailure>(&inspected)) return *failure;
  // The inspection isn't given the stop token, so a stop asked for meanwhile is noticed here,
  // before any encoding starts.
  if (stop.stop_requested()) return engine::EngineFailure::cancelled();
  // Holds `progress` by reference, so it may only run while this call lasts. An empty `progress`
  // is allowed and drops the reports.
  auto relay = [&progress](engine::CompressionProgress p) {
    if (progress) progress(clampedFraction(p.fraction));
  };
  auto compressed = engine::VideoCompressor::compress(std::get<engine::InspectedVideo>(inspected), settings,
                                                      std::nullopt, folder, fileName, relay, std::move(stop));
  if (auto* failure = std::get_if<engine::EngineFailure>(&compressed)) return *failure;
  const auto& result = std::get<engine::CompressionResult>(compressed);
  // Without a limit metLimit() has no value, which counts as met. The width and height are those
  // of the engine's plan.
  return Result{result.url, result.bytes, result.metLimit().value_or(true), result.plan.width, result.plan.height};
}

engine::Outcome<Result> compress(const std::filesystem::path& source, std::int64_t maximumBytes,
                                 const std::filesystem::path& folder, const std::string& fileName,
                                 const Progress& progress, std::stop_token stop) {
  engine::CompressionSettings s;
  s.goal = engine::SizeGoal::maximum(maximumBytes);
  s.codec = engine::VideoCodec::h264;
  s.keepSound = true;
  return compress(source, s, folder, fileName, progress, std::move(stop));
}

engine::Outcome<Result> exportMovie(const std::filesystem::path& source, VideoPreset preset,
                                    const std::filesystem::path& folder, const std::string& fileName,
                                    const Progress& progress, std::stop_token stop) {
  return compress(source, settings(preset), folder, fileName, progress, std::move(stop));
}

}  // namespace pictrove::RecordingCompressor
