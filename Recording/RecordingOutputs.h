#pragma once
// The new files made beside a recording: a GIF, an MP4 export and a trimmed
// copy, each under the next free name ("Demo medium.gif", "Demo medium
// 2.gif"). A name is taken only when the file is created, so two runs at
// once move on to the next name instead of writing over each other, and a
// failure removes only the file made here. Runs on the caller's thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <variant>

#include "Core/Recording/GIFPreset.h"
#include "Core/Recording/VideoPreset.h"
#include "Recording/GIFExporter.h"

namespace pictrove::RecordingOutputs {

// A file written beside the recording.
struct Written {
  std::filesystem::path url;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t bytes = 0;

  friend bool operator==(const Written&, const Written&) = default;
};

// Why nothing was written; `stopped` when the caller asked to stop.
struct Failure {
  std::string message;
  bool stopped = false;

  friend bool operator==(const Failure&, const Failure&) = default;
};

using Outcome = std::variant<Written, Failure>;
using Progress = std::function<void(double)>;

// "<name> <preset>.gif" beside `recording`.
Outcome gif(const std::filesystem::path& recording, GIFPreset preset, const Progress& progress,
            std::stop_token stop = {});

// "<name> <suffix>.mp4" beside `recording`, encoded in a folder of its own
// inside `scratch` that is removed however the export ends.
Outcome mp4(const std::filesystem::path& recording, VideoPreset preset, const std::filesystem::path& scratch,
            const Progress& progress, std::stop_token stop = {});

// "<name> trimmed.mp4" beside `recording`, from `start` to `end` seconds.
Outcome trimmed(const std::filesystem::path& recording, double start, double end);

}  // namespace pictrove::RecordingOutputs
