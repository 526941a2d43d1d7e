#pragma once

namespace pictrove {

class SettingsForm;

// "More ways to capture": scrolling, the self-timer, Capture Text and the capture bar.
void addCaptureModesSection(SettingsForm& form);

}  // namespace pictrove
