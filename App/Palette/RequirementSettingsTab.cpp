/*
 * Looks up, by one switch without state, which Settings tab an action requirement belongs to.
 */
#include "App/Palette/RequirementSettingsTab.h"

namespace pictrove {

std::optional<SettingsTab> settingsTab(ActionRequirement requirement) {
  using R = ActionRequirement;
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when a requirement is added.
  switch (requirement) {
    case R::copyText:
    case R::translate:
    case R::captions:
    case R::search:
    case R::hideSensitiveInfo:
    case R::askAI:
    case R::explainError: return SettingsTab::ai;
    case R::reproSteps:
    case R::trimRecordings: return SettingsTab::recording;
    case R::beforeAfter:
    case R::iCloudSync:
    case R::openImages: return SettingsTab::general;
    case R::beautify:
    case R::smartPaste:
    case R::deleteLastCapture:
    case R::elementCapture:
    case R::scrollingCapture:
    case R::selfTimer:
    case R::captureText:
    case R::captureBar:
    case R::pixelRuler:
    case R::colorPicker: return SettingsTab::capture;
    case R::recording:
    case R::notRecording:
    case R::recordingRunning:
    case R::paused:
    case R::savedFile:
    case R::canSave:
    case R::history:
    case R::cleanShotInstalled:
    case R::clipboardImage: return std::nullopt;
  }
  // Reached only by a value that matches no case above, such as a number cast to the enum.
  return std::nullopt;
}

}  // namespace pictrove
