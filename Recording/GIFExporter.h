#pragma once
// Turns a movie into an animated GIF that loops forever: pictures taken at a
// fixed rate, upright, the longer side within a limit, written a frame at a
// time into a file made under a free name. Keeps no state, shows nothing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "Core/Recording/GIFPreset.h"

namespace pictrove {

struct GIFExportError {
  enum class Kind { noVideo, destinationExists, encodeFailed, cancelled, failed };
  Kind kind = Kind::failed;
  std::string detail;  // libav's or the file system's reason for `failed`

  friend bool operator==(const GIFExportError&, const GIFExportError&) = default;

  std::string message() const {
    switch (kind) {
      case Kind::noVideo: return "This recording has no video to turn into a GIF.";
      case Kind::destinationExists: return "A file with that name already exists.";
      case Kind::encodeFailed: return "Couldn't write the GIF.";
      case Kind::cancelled: return "The GIF was stopped.";
      case Kind::failed: return detail;
    }
    return detail;
  }
};

namespace GIFExporter {

struct Options {
  double frameRate = 15;              // frames per second of the GIF
  std::int64_t maximumLongSide = 720;  // pixels

  friend bool operator==(const Options&, const Options&) = default;
};

struct Result {
  std::filesystem::path url;
  std::int64_t frameCount = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t bytes = 0;  // 0 when the size can't be read

  friend bool operator==(const Result&, const Result&) = default;
};

// The fraction of frames written, 1/n to 1, from the exporting thread.
using Progress = std::function<void(double)>;

// The preset's rate, never above a usable source rate, and its long side.
Options options(GIFPreset preset, std::optional<double> sourceFrameRate);

// Writes the GIF at `destination`, which must not exist (its folder is
// made). A failure or a stop after the file was made removes that file.
std::variant<Result, GIFExportError> exportGIF(const std::filesystem::path& source,
                                               const std::filesystem::path& destination, const Options& options,
                                               const Progress& progress, std::stop_token stop = {});
// The same with the options of `preset` for the source's frame rate.
std::variant<Result, GIFExportError> exportGIF(const std::filesystem::path& source,
                                               const std::filesystem::path& destination, GIFPreset preset,
                                               const Progress& progress, std::stop_token stop = {});

}  // namespace GIFExporter

}  // namespace pictrove
