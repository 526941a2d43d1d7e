#pragma once
// What a recording's Quick Access card does with its file, through the
// application model.
#include "App/QuickAccess/QuickAccessServices.h"

namespace pictrove {

class AppModel;

class ModelRecordingTools final : public RecordingTools {
 public:
  explicit ModelRecordingTools(AppModel& model) : model_(model) {}

  void saveGIF(const std::filesystem::path& file, GIFPreset preset) override;
  void exportRecording(const std::filesystem::path& file) override;
  void trim(const std::filesystem::path& file) override;
  bool hasReproSteps(const std::filesystem::path& file) const override;
  void showReproSteps(const std::filesystem::path& file) override;

 private:
  AppModel& model_;
};

}  // namespace pictrove
