#pragma once

namespace pictrove {

class SettingsForm;

// "Before and after" and "Open images": a switch each, with what it does.
void addBeforeAfterSection(SettingsForm& form);
// Dropping files on the tray icon is told of only where `trayTakesDrops`.
void addOpenImagesSection(SettingsForm& form, bool trayTakesDrops);

}  // namespace pictrove
