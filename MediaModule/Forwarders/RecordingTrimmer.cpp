// The application's recording trimmer: the module's, loaded on first use.

#include "Recording/RecordingTrimmer.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::RecordingTrimmer {

// A missing module is reported as exportUnavailable with the reason it didn't load; other errors
// are the module's own.
std::variant<Inspection, TrimError> inspect(const std::filesystem::path& movie) {
  auto* module = MediaModule::media();
  if (!module) return TrimError{TrimError::Kind::exportUnavailable, MediaModule::mediaFailure()};
  return module->inspectRecording(movie);
}

// Checks neither start and end nor the two paths; they reach the module as given. Without a module
// it returns before the destination is touched.
std::variant<Result, TrimError> trim(const std::filesystem::path& source, double start, double end,
                                     const std::filesystem::path& destination) {
  auto* module = MediaModule::media();
  if (!module) return TrimError{TrimError::Kind::exportUnavailable, MediaModule::mediaFailure()};
  return module->trimRecording(source, start, end, destination);
}

}  // namespace pictrove::RecordingTrimmer
