#pragma once
// A media file opened for reading, with its first real video track (cover
// art is no video) and first sound track found.
#include <filesystem>
#include <optional>
#include <string>

#include "CompressionEngine/Media/EngineFailure.h"
#include "CompressionEngine/Media/FFmpegHandles.h"

namespace pictrove::engine {

struct MediaInput {
  InputHandle format;
  int video = -1;  // stream index, -1 without a video track
  int audio = -1;  // stream index, -1 without sound

  // Fails with `unreadable` for anything not readable as media, and with the
  // system's error for a file that cannot be opened at all.
  static Outcome<MediaInput> open(const std::filesystem::path& file);

  AVStream* videoStream() const { return video < 0 ? nullptr : format->streams[video]; }
  AVStream* audioStream() const { return audio < 0 ? nullptr : format->streams[audio]; }

  // Whether the first video packet is encrypted. Reads from the start; the
  // caller seeks afterwards if it reads on.
  bool videoIsEncrypted();
  // Whether a track's sample table points past the end of the file, as in a
  // file cut short after its index was written.
  bool indexRunsPastEnd(std::int64_t fileBytes) const;

  // The clockwise turn that shows the video upright, in degrees 0, 90, 180 or
  // 270, and whether the picture is mirrored, from the track's display matrix.
  int uprightTurn() const;
  bool mirrored() const;
  // The filters that turn the picture upright ("transpose=clock,"...), each
  // followed by a comma; empty when it is upright already.
  std::string uprightFilters() const;
  // The size after the display matrix, each side rounded.
  std::pair<std::int64_t, std::int64_t> displayedSize() const;
  // Seconds, 0 when unknown.
  double duration() const;
};

}  // namespace pictrove::engine
