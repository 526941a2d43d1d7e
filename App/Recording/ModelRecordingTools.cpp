#include "App/Recording/ModelRecordingTools.h"

#include "App/Shell/AppModel.h"

namespace pictrove {

void ModelRecordingTools::saveGIF(const std::filesystem::path& file, GIFPreset preset) { model_.saveGIF(file, preset); }

void ModelRecordingTools::exportRecording(const std::filesystem::path& file) { model_.exportRecording(file); }

void ModelRecordingTools::trim(const std::filesystem::path& file) { model_.trimRecording(file); }

}  // namespace pictrove
