// The application's joiner of recording parts: the module's, loaded on first use.

#include "Recording/RecordingSegments.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::RecordingSegments {

std::optional<JoinError> join(const std::vector<std::filesystem::path>& parts,
                              const std::filesystem::path& destination) {
  auto* module = MediaModule::media();
  if (!module) return JoinError{JoinError::Kind::exportUnavailable, MediaModule::mediaFailure()};
  return module->joinSegments(parts, destination);
}

bool hasPictures(const std::filesystem::path& part) {
  auto* module = MediaModule::media();
  return module && module->hasPictures(part);
}

}  // namespace pictrove::RecordingSegments
