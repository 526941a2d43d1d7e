#pragma once
// The recording side's one door to the compression engine: turns a
// recording's post-processing, an export preset or a bare byte limit into
// engine settings, inspects and compresses a movie, and hands back the size
// reached. Engine errors and cancellation come back unchanged.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "Core/Recording/RecordingPlan.h"
#include "Core/Recording/VideoPreset.h"
#include "CompressionEngine/Core/CompressionSettings.h"
#include "CompressionEngine/Media/EngineFailure.h"

namespace pictrove::RecordingCompressor {

struct Result {
  std::filesystem::path url;
  std::int64_t bytes = 0;
  bool metLimit = true;  // true without a byte limit
  std::int64_t width = 0;
  std::int64_t height = 0;

  friend bool operator==(const Result&, const Result&) = default;
};

// Called with a fraction from 0 to 1, from the encoding thread.
using Progress = std::function<void(double)>;

engine::CompressionSettings settings(const RecordingPlan::PostProcessing& postProcessing);
engine::CompressionSettings settings(VideoPreset preset);

engine::Outcome<Result> compress(const std::filesystem::path& source, const engine::CompressionSettings& settings,
                                 const std::filesystem::path& folder, const std::string& fileName,
                                 const Progress& progress, std::stop_token stop = {});
// A bare byte limit: H.264 with sound, no caps.
engine::Outcome<Result> compress(const std::filesystem::path& source, std::int64_t maximumBytes,
                                 const std::filesystem::path& folder, const std::string& fileName,
                                 const Progress& progress, std::stop_token stop = {});
// An MP4 export at the preset's size and rate, best quality, no size goal.
engine::Outcome<Result> exportMovie(const std::filesystem::path& source, VideoPreset preset,
                                    const std::filesystem::path& folder, const std::string& fileName,
                                    const Progress& progress, std::stop_token stop = {});

// The engine's fraction as the caller sees it: within 0 and 1.
double clampedFraction(double fraction);

}  // namespace pictrove::RecordingCompressor
