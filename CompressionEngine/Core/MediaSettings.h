/*
 * Holds separate goals for videos and images in one value and turns each into the SizeGoal its
 * encoder side works with. Location is a shared choice, though only videoSettings passes it on
 * here.
 */
#pragma once
#include <cstdint>

#include "CompressionEngine/Core/CompressionSettings.h"
#include "CompressionEngine/Core/GoalMode.h"
#include "CompressionEngine/Core/ImageFormatChoice.h"

namespace pictrove::engine {

// The settings of one compression session, for videos and images.
struct MediaSettings {
  // A default-constructed MediaSettings is what Preferences::resetToRecommended restores, so these
  // initialisers are the recommended values.
  GoalMode goalMode = GoalMode::size;
  std::int64_t limitBytes = 20000000;
  QualityMode quality = QualityMode::balanced;
  VideoCodec codec = VideoCodec::h264;
  bool keepSound = true;
  bool keepHDR = true;
  GoalMode imageGoalMode = GoalMode::size;
  std::int64_t imageLimitBytes = 5000000;
  QualityMode imageQuality = QualityMode::balanced;
  ImageFormatChoice imageFormat = ImageFormatChoice::original;
  bool keepLocation = true;

  // goalMode selects either quality or limitBytes; the one not selected stays stored here but does
  // not reach the result.
  CompressionSettings videoSettings() const {
    CompressionSettings s;
    s.goal = goalMode == GoalMode::quality ? SizeGoal::quality(quality) : SizeGoal::maximum(limitBytes);
    s.codec = codec;
    s.keepSound = keepSound;
    s.keepHDR = keepHDR;
    s.keepLocation = keepLocation;
    return s;
  }
  SizeGoal imageGoal() const {
    return imageGoalMode == GoalMode::quality ? SizeGoal::quality(imageQuality) : SizeGoal::maximum(imageLimitBytes);
  }

  friend bool operator==(const MediaSettings&, const MediaSettings&) = default;
};

}  // namespace pictrove::engine
