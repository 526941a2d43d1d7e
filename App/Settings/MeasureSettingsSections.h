#pragma once

namespace pictrove {

class SettingsForm;

// "Pixel ruler" and "Color picker": their switches and what they copy.
void addMeasureSections(SettingsForm& form);

}  // namespace pictrove
