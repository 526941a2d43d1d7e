#pragma once

namespace pictrove {

class SettingsForm;

// "Before and after" and "Open images": a switch each, with what it does.
void addBeforeAfterSection(SettingsForm& form);
void addOpenImagesSection(SettingsForm& form);

}  // namespace pictrove
