#pragma once
#include "App/Settings/SettingsForm.h"

namespace pictrove {

// The Recording tab: video, what happens before and while recording, the
// camera, trimming, exports, repro steps, sound and compression.
class RecordingSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  explicit RecordingSettingsView(AppModel& model);
};

// Sections of the Recording tab that live in files of their own.
void addRecordingExtrasSections(SettingsForm& form);
void addRecordingCameraTrimExportSections(SettingsForm& form);
void addReproSection(SettingsForm& form);

}  // namespace pictrove
