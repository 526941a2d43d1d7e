#pragma once
#include "App/Settings/SettingsForm.h"

namespace pictrove {

class AccessibilityProbe;
class RecordingService;

// The Recording tab: video, what happens before and while recording, the
// camera, trimming, exports, repro steps, sound and compression.
class RecordingSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  // `recording` has the cameras and the Do Not Disturb switch; `accessibility`
  // says whether keys can be pressed and elements read here.
  RecordingSettingsView(AppState& state, DesktopBackend& desktop, RecordingService& recording,
                        AccessibilityProbe& accessibility);
};

// Sections of the Recording tab that live in files of their own.
void addRecordingExtrasSections(SettingsForm& form, RecordingService& recording, AccessibilityProbe& accessibility);
void addRecordingCameraTrimExportSections(SettingsForm& form, RecordingService& recording);
void addReproSection(SettingsForm& form, AccessibilityProbe& accessibility);

}  // namespace pictrove
