/*
 * Gives each after-capture action its label and lists the actions on offer for a capture kind;
 * screenshots get every case, recordings every case but openEditor.
 */
#include "Core/Settings/AfterCaptureAction.h"

namespace pictrove {

std::string_view title(AfterCaptureAction action) {
  switch (action) {
    case AfterCaptureAction::quickAccess: return "Show Quick Access";
    case AfterCaptureAction::openEditor: return "Open the editor";
    case AfterCaptureAction::copy: return "Copy to the clipboard";
    case AfterCaptureAction::save: return "Save to the folder";
    case AfterCaptureAction::copyAndSave: return "Copy and save";
  }
  // Reached only by a value outside the enum, which gets an empty label.
  return {};
}

std::vector<AfterCaptureAction> afterCaptureChoices(CaptureKind kind) {
  std::vector<AfterCaptureAction> out;
  for (auto action : allCases<AfterCaptureAction>())
    if (kind == CaptureKind::screenshot || action != AfterCaptureAction::openEditor) out.push_back(action);
  return out;
}

}  // namespace pictrove
