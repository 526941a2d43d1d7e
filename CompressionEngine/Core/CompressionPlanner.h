#pragma once
// Decides, before any encoding, the size, frame rate, bit rates and sound of
// a compressed video, and a smaller second plan after an overshoot. Pure.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "CompressionEngine/Core/CompressionPlan.h"
#include "CompressionEngine/Core/CompressionSettings.h"
#include "CompressionEngine/Core/VideoSourceInfo.h"

namespace pictrove::engine::CompressionPlanner {

struct Geometry {
  std::int64_t width = 2;
  std::int64_t height = 2;
  double frameRate = 30;

  friend bool operator==(const Geometry&, const Geometry&) = default;
};

inline constexpr std::array<std::int64_t, 8> shortEdgeLadder{2160, 1440, 1080, 720, 540, 480, 360, 240};
inline constexpr std::int64_t minimumVideoBitrate = 120000;

// `source` is already trimmed.
CompressionPlan plan(const VideoSourceInfo& source, const CompressionSettings& settings);

// A smaller plan after `actualBytes` overshot the size target of `encoded`;
// nothing when no second encode should be made.
std::optional<CompressionPlan> correctedPlan(const CompressionPlan& encoded, const VideoSourceInfo& source,
                                             const CompressionSettings& settings, std::int64_t actualBytes);

// A last plan, for a rate-controlled (two-pass) encode, after `actualBytes`
// still missed the size target of `encoded`: the target's whole budget with
// no floor under the video bit rate, at the geometry that rate allows (down to
// the smallest edge and the low frame rate). `containerBytes`, what the
// output measured outside its packets, stands in for the overhead estimate
// when smaller: at low rates that estimate can take most of a small target.
// Nothing when even that budget leaves less than `lowestRatedBitrate` for the
// picture.
std::optional<CompressionPlan> ratedPlan(const CompressionPlan& encoded, const VideoSourceInfo& source,
                                         const CompressionSettings& settings, std::int64_t actualBytes,
                                         std::optional<std::int64_t> containerBytes = std::nullopt);
inline constexpr std::int64_t lowestRatedBitrate = 10000;

// The smallest size target the source can meet.
std::int64_t minimumBytes(const VideoSourceInfo& source, bool keepSound);

std::int64_t overheadBytes(double duration);

std::vector<int> supportedAudioBitrates(int channels);

Geometry pickGeometry(const VideoSourceInfo& source, const CompressionSettings& settings, std::int64_t videoBitrate,
                      double minimumBitsPerPixel, std::optional<double> maximumPixelRate);

std::int64_t estimate(std::int64_t videoBitrate, const std::optional<AudioPlan>& audio, double duration);

}  // namespace pictrove::engine::CompressionPlanner
