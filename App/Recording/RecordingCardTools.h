#pragma once
// What a recording's Quick Access card does with its file, through the
// recording service.
#include "App/QuickAccess/QuickAccessServices.h"

namespace pictrove {

class RecordingService;

class RecordingCardTools final : public RecordingTools {
 public:
  explicit RecordingCardTools(RecordingService& recording) : recording_(recording) {}

  void saveGIF(const std::filesystem::path& file, GIFPreset preset) override;
  void exportRecording(const std::filesystem::path& file) override;
  void trim(const std::filesystem::path& file) override;
  bool hasReproSteps(const std::filesystem::path& file) const override;
  void showReproSteps(const std::filesystem::path& file) override;

 private:
  RecordingService& recording_;
};

}  // namespace pictrove
