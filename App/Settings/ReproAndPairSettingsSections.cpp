// "Repro steps" of the Recording tab.
#include "App/Settings/RecordingSettingsView.h"
#include "Platform/AccessibilityProbe.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

// Adds the repro section to a form it doesn't own, through the form's public calls. The row order
// follows the call order: switch, reason it is withheld (if any), explanation, bus warning.
void addReproSection(SettingsForm& form, AccessibilityProbe& accessibility) {
  QFormLayout* repro = form.section(QObject::tr("Repro steps"));
  QCheckBox* write = form.toggle(repro, QObject::tr("Write repro steps"),
                                 [](CapturePreferences& p) -> bool& { return p.recording.writeReproSteps; });
  // Must follow the toggle, since it disables an existing control. On a desktop without global
  // input it also adds the reason as a caption under the switch.
  form.withheldHere(repro, {write}, DesktopAbility::globalInput);
  form.caption(repro, QObject::tr("While you record, Pictrove notes each click (where, in which app and window) and "
                                  "each keyboard shortcut with its time, in a file next to the recording. Plain typing "
                                  "is never noted. Repro Steps on a recording (Quick Access, History, the command "
                                  "palette) turns it into numbered steps, a bug report, a ticket or a Playwright "
                                  "skeleton, with what you said under each step when Captions is on."));
  QLabel* warning = form.caption(repro, QObject::tr("The desktop's accessibility bus (AT-SPI) isn't answering, so "
                                                    "steps name places instead of buttons."),
                                 MakerPalette::warning);
  // The probe is captured by reference and asked again on later redraws, so it must outlive the
  // form. It is asked only while the switch is on; a change in its answer alone shows at the next
  // redraw.
  form.showWhen(repro, warning, [&accessibility](const CapturePreferences& p) {
    return p.recording.writeReproSteps && !accessibility.elementsAnswer();
  });
}

}  // namespace pictrove
