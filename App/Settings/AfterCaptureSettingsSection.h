#pragma once

namespace pictrove {

class SettingsForm;

// "After capture", with its live sentences, and "Editor".
void addAfterCaptureSections(SettingsForm& form);

}  // namespace pictrove
