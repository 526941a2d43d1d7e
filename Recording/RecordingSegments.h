#pragma once
// Joins the parts of a recording that was paused into one MP4 by copying
// their samples end to end, index first, so it starts playing at once.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pictrove::RecordingSegments {

struct JoinError {
  enum class Kind { noParts, exportUnavailable, failed };
  Kind kind = Kind::failed;
  std::string detail;  // libav's or the file system's reason for `failed`

  friend bool operator==(const JoinError&, const JoinError&) = default;

  std::string message() const {
    switch (kind) {
      case Kind::noParts: return "There was nothing recorded to join.";
      case Kind::exportUnavailable: return "The recording parts couldn't be joined.";
      case Kind::failed: return detail;
    }
    return detail;
  }
};

// Writes `parts`, in order, into `destination`, which must not exist; on a
// failure nothing stays at `destination`. One part is copied the same way,
// which turns a fragmented part into an ordinary file.
std::optional<JoinError> join(const std::vector<std::filesystem::path>& parts,
                              const std::filesystem::path& destination);

// Whether a part holds at least one picture libav can read.
bool hasPictures(const std::filesystem::path& part);

}  // namespace pictrove::RecordingSegments
