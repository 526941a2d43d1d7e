#pragma once
// What one recording is set up with, from the recording settings and the
// thing recorded, and where the finished file goes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Geometry.h"
#include "Core/Recording/OutputSize.h"
#include "Core/Recording/RecordingPreferences.h"
#include "Core/Recording/VideoPreset.h"

namespace pictrove {

struct RecordingPlan {
  using Codec = RecordingPreferences::Codec;

  // A whole display by its size in pixels, or an area of one in points with
  // the display's backing scale.
  struct Target {
    enum class Kind { display, area };
    Kind kind = Kind::display;
    Size pixelSize;  // display
    Rect rect;       // area
    double scale = 1;

    static Target display(Size pixelSize) { return {Kind::display, pixelSize, {}, 1}; }
    static Target area(Rect rect, double scale) { return {Kind::area, {}, rect, scale}; }

    friend bool operator==(const Target&, const Target&) = default;
  };

  struct PostProcessing {
    bool compress = false;
    std::int64_t targetBytes = 0;  // size goal of the compressed file
    Codec codec = Codec::h264;
    bool keepSound = false;
    bool keepOriginal = false;  // keep the uncompressed recording beside it
    VideoPreset videoPreset = VideoPreset::original;

    friend bool operator==(const PostProcessing&, const PostProcessing&) = default;
  };

  struct Destinations {
    std::filesystem::path final;                   // the recording, compressed when compression is on
    std::optional<std::filesystem::path> original;  // the uncompressed one, when it is kept

    friend bool operator==(const Destinations&, const Destinations&) = default;
  };

  // Every recording, trimmed copy, export and compressed copy is MPEG-4.
  static constexpr std::string_view fileExtension = "mp4";

  std::int64_t width = 2;   // even, at least 2
  std::int64_t height = 2;  // even, at least 2
  std::optional<Rect> sourceRect;  // in points; absent for a whole display
  std::int64_t frameRate = 30;     // 1...120
  bool capturesSystemAudio = false;
  bool capturesMicrophone = false;
  bool showsCursor = true;
  Codec codec = Codec::h264;
  PostProcessing postProcessing;

  RecordingPlan(const Target& target, const RecordingPreferences& preferences);

  double frameInterval() const { return 1.0 / static_cast<double>(frameRate); }
  bool capturesAudio() const { return capturesSystemAudio || capturesMicrophone; }

  // The largest long side the encoder takes.
  static std::int64_t maximumLongSide(Codec codec) { return codec == Codec::h264 ? 4096 : 8192; }

  // Even sides, at least 2, never larger than the source, the long side
  // within `maximumLongSide`.
  static OutputSize outputSize(Size size, std::int64_t maximumLongSide);

  // Where the finished recording goes in `folder`: a free name made from
  // `baseName`, and beside it, when the uncompressed recording is kept, the
  // same stem with " original". `exists` answers for a file name in the folder.
  Destinations destinations(const std::filesystem::path& folder, std::string_view baseName,
                            const std::function<bool(const std::string&)>& exists) const;
  // The free name beside `finalName` for the uncompressed recording.
  static std::string originalName(std::string_view finalName, const std::function<bool(const std::string&)>& exists);

  friend bool operator==(const RecordingPlan&, const RecordingPlan&) = default;
};

}  // namespace pictrove
