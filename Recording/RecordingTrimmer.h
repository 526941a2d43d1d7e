#pragma once
// Reads a movie's length, frame rate and shown size, and cuts a copy of it
// down to a time range by copying its samples, or by encoding the range
// again when MP4 can't carry its streams as they are.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "Core/Base/Geometry.h"

namespace pictrove::RecordingTrimmer {

struct TrimError {
  enum class Kind { destinationExists, emptyRange, exportUnavailable, failed };
  Kind kind = Kind::failed;
  std::string detail;  // libav's or the file system's reason for `failed`

  friend bool operator==(const TrimError&, const TrimError&) = default;

  std::string message() const {
    switch (kind) {
      case Kind::destinationExists: return "A file with that name already exists.";
      case Kind::emptyRange: return "There is nothing left to save between the two handles.";
      case Kind::exportUnavailable: return "This recording can't be trimmed.";
      case Kind::failed: return detail;
    }
    return detail;
  }
};

struct Inspection {
  double duration = 0;                 // seconds
  std::optional<double> frameRate;     // frames per second
  Size size;                           // pixels as shown, rotation applied

  friend bool operator==(const Inspection&, const Inspection&) = default;
};

struct Result {
  std::filesystem::path url;
  bool passthrough = true;  // the samples were copied, not encoded again

  friend bool operator==(const Result&, const Result&) = default;
};

std::variant<Inspection, TrimError> inspect(const std::filesystem::path& movie);

// A copy of `source` from `start` to `end` seconds at `destination`, which
// must not exist; its folder is made. Playback starts at `start` exactly,
// the samples from the key frame before it are kept for decoding. Streams an
// MP4 can't carry are encoded again (H.264 and AAC, `passthrough` false).
std::variant<Result, TrimError> trim(const std::filesystem::path& source, double start, double end,
                                     const std::filesystem::path& destination);

}  // namespace pictrove::RecordingTrimmer
