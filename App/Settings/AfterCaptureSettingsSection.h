#pragma once
#include "Core/Settings/SaveFolders.h"

namespace pictrove {

class SettingsForm;

// "After capture", with its live sentences, and "Editor"; the examples name
// the folder a capture goes to when none was chosen from `saveFolders`.
void addAfterCaptureSections(SettingsForm& form, SaveFolders saveFolders);

}  // namespace pictrove
