#pragma once
// Carries one plan out: decodes the source's first video track and, when the
// plan has sound, its first sound track; turns the picture upright, scales and
// converts it to the planned size, rate and colour; encodes H.264 (High) or
// HEVC and AAC into an MPEG-4 file with its index first. The creation date is
// carried, the location only when asked. One transcoder per encode.
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <variant>

#include "CompressionEngine/Core/CompressionPlan.h"
#include "CompressionEngine/Core/TrimRange.h"
#include "CompressionEngine/Media/ColorTags.h"
#include "CompressionEngine/Media/EngineFailure.h"

namespace pictrove::engine {

class Transcoder {
 public:
  struct Job {
    std::filesystem::path source;
    std::filesystem::path destination;  // replaced only by a complete file
    CompressionPlan plan;
    std::optional<ColorTags> color;  // the source's
    bool keepLocation = false;
    std::optional<TrimRange> trim;  // seconds of the source; absent: all of it
    // The fraction of the kept time written, per video frame, then 1 once
    // the file is in place. Called on the encoding thread.
    std::function<void(double)> progress;
    std::stop_token stop;
    // Two passes over the picture, so the bit rate is met over the whole
    // file rather than guessed frame by frame; the first pass's notes live
    // in a private folder of the temporary directory, removed afterwards.
    bool twoPass = false;
  };

  // noVideoTrack, encodingFailed, cancelled, or the system's error. On any
  // failure the destination keeps what it held.
  Outcome<std::monostate> run(const Job& job);

  // The frame-rate fraction the encoder is given: thousandths of a frame per
  // second, within 32 bits.
  static std::pair<int, int> frameRate(double framesPerSecond);
};

}  // namespace pictrove::engine
