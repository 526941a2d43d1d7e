#pragma once
// Settings picked by a language model for one file: the texts sent with a
// preview image, and the check of the model's answer before it is applied.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/EnumTable.h"
#include "Core/Base/Json.h"
#include "CompressionEngine/Core/ImagePlanner.h"
#include "CompressionEngine/Core/MediaSettings.h"
#include "CompressionEngine/Core/VideoSourceInfo.h"

namespace pictrove::engine {

enum class SmartKind { textScreenshot, photo, illustration, screenRecording, otherVideo };

constexpr bool isVideo(SmartKind kind) { return kind == SmartKind::screenRecording || kind == SmartKind::otherVideo; }

// What the model is told about the file.
struct SmartFacts {
  bool isVideo = false;
  std::string typeName;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t fileBytes = 0;
  std::optional<double> duration;
  std::optional<double> frameRate;
  std::optional<bool> hasSound;
  bool hasTransparency = false;

  static SmartFacts video(const VideoSourceInfo& info, std::string codecName);
  static SmartFacts image(const ImageSourceInfo& info, std::string formatName);

  friend bool operator==(const SmartFacts&, const SmartFacts&) = default;
};

// The model's answer as it came.
struct SmartAnswer {
  std::optional<std::string> kind;
  std::optional<std::string> format;
  std::optional<std::string> quality;
  std::optional<std::string> why;

  // Nothing when the reply is no object or a key holds neither text nor null.
  static std::optional<SmartAnswer> fromJson(const Json& json);

  friend bool operator==(const SmartAnswer&, const SmartAnswer&) = default;
};

// A checked answer.
struct SmartChoice {
  struct Format {
    bool isVideo = false;
    VideoCodec codec = VideoCodec::h264;                     // videos
    ImageFormatChoice image = ImageFormatChoice::original;  // images
    friend bool operator==(const Format& a, const Format& b) {
      return a.isVideo == b.isVideo && (a.isVideo ? a.codec == b.codec : a.image == b.image);
    }
  };

  SmartKind kind = SmartKind::photo;
  Format format;
  QualityMode quality = QualityMode::balanced;
  std::string why;

  void apply(MediaSettings& settings) const;

  friend bool operator==(const SmartChoice&, const SmartChoice&) = default;
};

namespace SmartSettings {

inline constexpr std::size_t maximumWhyLength = 140;

std::string instructions(const SmartFacts& facts);
std::string prompt(const SmartFacts& facts);
std::string shape(const SmartFacts& facts);
// Nothing when the answer isn't one of the allowed values or doesn't fit the
// file.
std::optional<SmartChoice> choice(const SmartAnswer& answer, const SmartFacts& facts);
// One line, no em dashes, at most 140 characters; nothing when empty.
std::optional<std::string> cleanedReason(const std::optional<std::string>& why);

}  // namespace SmartSettings

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::SmartKind> {
  using K = engine::SmartKind;
  static constexpr std::array cases{EnumCase{K::textScreenshot, "textScreenshot"}, EnumCase{K::photo, "photo"},
                                    EnumCase{K::illustration, "illustration"},
                                    EnumCase{K::screenRecording, "screenRecording"},
                                    EnumCase{K::otherVideo, "otherVideo"}};
};
}  // namespace pictrove
