/*
 * Builds the page of recording options entirely in one constructor, on top of SettingsForm. Every
 * control gets a small lambda returning a reference into the preferences record, and the form uses
 * that one lambda both to show the value and to write it back. Sections appear in the order they
 * are created, so the three add...Section(s) helpers land between Video and Sound because they are
 * called there.
 */
#include "App/Settings/RecordingSettingsView.h"

namespace pictrove {

RecordingSettingsView::RecordingSettingsView(AppState& state, DesktopBackend& desktop, RecordingService& recording,
                                             AccessibilityProbe& accessibility)
    : SettingsForm(state, desktop) {
  setObjectName(QStringLiteral("recordingSettings"));
  using Codec = RecordingPreferences::Codec;
  QFormLayout* video = section(tr("Video"));
  std::vector<std::pair<Codec, QString>> codecs;
  // The std::string gives tr() a null-terminated copy of the title, which lives until the end of
  // the call.
  for (Codec codec : allCases<Codec>()) codecs.emplace_back(codec, tr(std::string(title(codec)).c_str()));
  picker<Codec>(video, tr("Format"), [](CapturePreferences& p) -> Codec& { return p.recording.codec; }, codecs);
  std::vector<std::pair<std::int64_t, QString>> rates;
  for (std::int64_t fps : RecordingPreferences::frameRateChoices) rates.emplace_back(fps, tr("%1 fps").arg(fps));
  picker<std::int64_t>(video, tr("Frame rate"), [](CapturePreferences& p) -> std::int64_t& { return p.recording.frameRate; },
                       rates)
      ->setObjectName(QStringLiteral("frameRate"));
  toggle(video, tr("Show the pointer"), [](CapturePreferences& p) -> bool& { return p.recording.showCursor; });

  addRecordingExtrasSections(*this, recording, accessibility);
  addRecordingCameraTrimExportSections(*this, recording);
  addReproSection(*this, accessibility);

  QFormLayout* sound = section(tr("Sound"));
  toggle(sound, tr("Record system audio"), [](CapturePreferences& p) -> bool& { return p.recording.systemAudio; });
  toggle(sound, tr("Record the microphone"), [](CapturePreferences& p) -> bool& { return p.recording.microphone; });
  QLabel* microphone = caption(sound, tr("Pictrove records the default input of your sound settings."));
  // Hides the whole caption row while the microphone is off, starting with the first run inside
  // this call.
  showWhen(sound, microphone, [](const CapturePreferences& p) { return p.recording.microphone; });

  QFormLayout* compress = section(tr("Compress"));
  toggle(compress, tr("Compress each recording to a size"),
         [](CapturePreferences& p) -> bool& { return p.recording.autoCompress; });
  std::vector<std::pair<double, QString>> sizes;
  // The cast shapes the label alone: 10.0 reads "10 MB", while the pair keeps the double that is
  // stored and compared.
  for (double mb : RecordingPreferences::compressTargetChoices)
    sizes.emplace_back(mb, tr("%1 MB").arg(static_cast<long long>(mb)));
  QComboBox* limit = picker<double>(
      compress, tr("Size limit"), [](CapturePreferences& p) -> double& { return p.recording.compressTargetMB; }, sizes);
  QCheckBox* keep = toggle(compress, tr("Also keep the full-size recording"),
                           [](CapturePreferences& p) -> bool& { return p.recording.keepOriginal; });
  auto compressing = [](const CapturePreferences& p) { return p.recording.autoCompress; };
  // Both controls stay visible but greyed out while compression is off, so their stored values
  // remain readable and unchanged.
  enableWhen(limit, compressing);
  enableWhen(keep, compressing);
  caption(compress, tr("Uses the Compactra engine to fit under the limit, for example 10 MB for Discord. Very long "
                       "recordings come out smaller in resolution."));

  QFormLayout* note = section(QString());
  // The text is recomputed after every settings change, so a new shortcut shows up at once. With
  // no shortcut set for recordScreen it reads "Start and stop with the menu."
  caption(note, [](const CapturePreferences& p) {
    return tr("Start and stop with %1. While recording, the tray shows a red dot and the time; click it to stop.")
        .arg(shortcutText(p, HotkeyAction::recordScreen, tr("the menu")));
  }, MakerPalette::body);
}

}  // namespace pictrove
