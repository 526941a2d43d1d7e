/*
 * Card actions are forwarded to the recording service and its repro controller, both fetched from
 * the model on each call.
 */
#include "App/Recording/ModelRecordingTools.h"

#include "App/Recording/RecordingService.h"
#include "App/Repro/ReproController.h"
#include "App/Shell/AppModel.h"

namespace pictrove {

void ModelRecordingTools::saveGIF(const std::filesystem::path& file, GIFPreset preset) { model_.recording().saveGIF(file, preset); }

void ModelRecordingTools::exportRecording(const std::filesystem::path& file) { model_.recording().exportRecording(file); }

void ModelRecordingTools::trim(const std::filesystem::path& file) { model_.recording().trimRecording(file); }

bool ModelRecordingTools::hasReproSteps(const std::filesystem::path& file) const {
  // An entry matches by its own path or its copy's, and the first match decides, even without a
  // sidecar. The bare path is tried only when no entry matches.
  for (const HistoryEntry& entry : model_.history().entries)
    if (entry.path == file.string() || entry.copyPath == file.string()) return model_.recording().repro().sidecar(entry).has_value();
  return model_.recording().repro().sidecar(file).has_value();
}

void ModelRecordingTools::showReproSteps(const std::filesystem::path& file) { model_.recording().repro().show(file); }

}  // namespace pictrove
