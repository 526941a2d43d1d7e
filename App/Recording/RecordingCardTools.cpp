/*
 * Card actions are forwarded to the recording service it was given, which also supplies the
 * history and the repro controller.
 */
#include "App/Recording/RecordingCardTools.h"

#include "App/History/HistoryService.h"
#include "App/Recording/RecordingService.h"
#include "App/Repro/ReproController.h"

namespace pictrove {

void RecordingCardTools::saveGIF(const std::filesystem::path& file, GIFPreset preset) {
  recording_.saveGIF(file, preset);
}

void RecordingCardTools::exportRecording(const std::filesystem::path& file) { recording_.exportRecording(file); }

void RecordingCardTools::trim(const std::filesystem::path& file) { recording_.trimRecording(file); }

bool RecordingCardTools::hasReproSteps(const std::filesystem::path& file) const {
  // A file known to History by either path is looked up through its entry, and that answer is
  // final. Only a file without an entry is looked up by path.
  for (const HistoryEntry& entry : recording_.history().history().entries)
    if (entry.path == file.string() || entry.copyPath == file.string())
      return recording_.repro().sidecar(entry).has_value();
  return recording_.repro().sidecar(file).has_value();
}

void RecordingCardTools::showReproSteps(const std::filesystem::path& file) { recording_.repro().show(file); }

}  // namespace pictrove
