// The application's joiner of recording parts: the module's, loaded on first use.

#include "Recording/RecordingSegments.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::RecordingSegments {

std::optional<JoinError> join(const std::vector<std::filesystem::path>& parts,
                              const std::filesystem::path& destination) {
  auto* module = MediaModule::functions();
  if (!module) return JoinError{JoinError::Kind::exportUnavailable, MediaModule::loadFailure()};
  return module->joinSegments(parts, destination);
}

bool hasPictures(const std::filesystem::path& part) {
  auto* module = MediaModule::functions();
  return module && module->hasPictures(part);
}

}  // namespace pictrove::RecordingSegments
