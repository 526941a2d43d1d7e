/*
 * Holds the recording settings as plain values with defaults, plus the names and titles of the
 * codecs. The struct checks nothing on assignment; fromJson limits what it reads, and
 * RecordingPlan limits frame rate and compression target again when it uses them.
 */
#pragma once
// Screen-recording settings, kept in the settings record under "recording".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Recording/CameraBubbleSettings.h"
#include "Core/Base/EnumTable.h"
#include "Core/Recording/GIFPreset.h"
#include "Core/Base/Json.h"
#include "Core/Recording/VideoPreset.h"

namespace pictrove {

struct RecordingPreferences {
  enum class Codec { h264, hevc };

  Codec codec = Codec::h264;
  // Frames per second; fromJson keeps it within 1 to 120.
  std::int64_t frameRate = 30;
  bool systemAudio = false;
  bool microphone = false;
  bool showCursor = true;
  bool autoCompress = false;
  // Decimal megabytes: RecordingPlan turns 10.0 into 10,000,000 bytes.
  double compressTargetMB = 10.0;
  // Takes effect in RecordingPlan only together with autoCompress.
  bool keepOriginal = false;
  // Zero means no countdown, and RecordingCountdown titles it "Off".
  std::int64_t countdownSeconds = 3;
  bool doNotDisturb = false;
  std::string focusOnShortcut = "Pictrove Focus On";
  std::string focusOffShortcut = "Pictrove Focus Off";
  bool hideDesktopIcons = false;
  bool showClicks = false;
  bool showKeystrokes = false;
  bool writeReproSteps = false;
  bool showAllKeystrokes = false;
  CameraBubbleSettings camera;
  bool trimBeforeSaving = false;
  GIFPreset gifPreset = GIFPreset::medium;
  VideoPreset videoPreset = VideoPreset::original;

  // What the settings window offers; stored values may lie outside these.
  static constexpr std::array<std::int64_t, 3> countdownChoices{0, 3, 5};
  static constexpr std::array<std::int64_t, 4> frameRateChoices{15, 24, 30, 60};
  static constexpr std::array<double, 5> compressTargetChoices{8, 10, 25, 50, 100};

  friend bool operator==(const RecordingPreferences&, const RecordingPreferences&) = default;

  Json toJson() const;
  // Key by key with clamps on the numbers read; nullopt only when `v` is not
  // an object.
  static std::optional<RecordingPreferences> fromJson(const Json& v);
};

// A new codec needs an entry here, and also a look at title and RecordingPlan::maximumLongSide,
// where whatever is not h264 is treated as HEVC.
template <>
struct EnumTraits<RecordingPreferences::Codec> {
  static constexpr std::array cases{EnumCase{RecordingPreferences::Codec::h264, "h264"},
                                    EnumCase{RecordingPreferences::Codec::hevc, "hevc"}};
};

constexpr std::string_view title(RecordingPreferences::Codec codec) {
  return codec == RecordingPreferences::Codec::h264 ? "H.264 (plays everywhere)" : "HEVC (smaller files)";
}

}  // namespace pictrove
