// "Before recording", "While recording" and "Clicks and keys in the video".
#include "App/Settings/RecordingSettingsView.h"
#include "Core/Capture/SelfTimer.h"
#include "Platform/AccessibilityProbe.h"

namespace pictrove {

void addRecordingExtrasSections(SettingsForm& form) {
  QFormLayout* before = form.section(QObject::tr("Before recording"));
  std::vector<std::pair<std::int64_t, QString>> countdowns;
  for (std::int64_t seconds : RecordingPreferences::countdownChoices)
    countdowns.emplace_back(seconds, QString::fromStdString(SelfTimer::title(seconds)));
  form.picker<std::int64_t>(before, QObject::tr("Countdown"),
                            [](CapturePreferences& p) -> std::int64_t& { return p.recording.countdownSeconds; },
                            countdowns);
  form.caption(before, QObject::tr("The countdown shows in the middle of the area and never in the video. Esc or the "
                                   "record shortcut cancels it."));

  QFormLayout* during = form.section(QObject::tr("While recording"));
  form.toggle(during, QObject::tr("Hide desktop icons while recording"),
              [](CapturePreferences& p) -> bool& { return p.recording.hideDesktopIcons; });
  form.caption(during, QObject::tr("Covers the icons on the recorded display with a still copy of your wallpaper, "
                                   "and removes it when you stop. The file manager isn't changed. A moving wallpaper "
                                   "shows as a still image."));
  form.toggle(during, QObject::tr("Turn on Do Not Disturb while recording"),
              [](CapturePreferences& p) -> bool& { return p.recording.doNotDisturb; });

  QFormLayout* keys = form.section(QObject::tr("Clicks and keys in the video"));
  form.toggle(keys, QObject::tr("Show clicks"), [](CapturePreferences& p) -> bool& { return p.recording.showClicks; });
  form.toggle(keys, QObject::tr("Show keyboard shortcuts"),
              [](CapturePreferences& p) -> bool& { return p.recording.showKeystrokes; });
  QCheckBox* all = form.toggle(keys, QObject::tr("Show all keystrokes, not only shortcuts"),
                               [](CapturePreferences& p) -> bool& { return p.recording.showAllKeystrokes; });
  form.showWhen(keys, all, [](const CapturePreferences& p) { return p.recording.showKeystrokes; });
  QLabel* typing = form.caption(keys, QObject::tr("Everything you type shows in the video, so anyone who watches it "
                                                  "can read it. Password fields are never shown: while one has the "
                                                  "keyboard, no keys show at all."),
                                MakerPalette::warning);
  form.showWhen(keys, typing,
                [](const CapturePreferences& p) { return p.recording.showKeystrokes && p.recording.showAllKeystrokes; });
  auto* access = new QLabel;
  keys->addRow(QObject::tr("Accessibility"), access);
  AppModel& model = form.model();
  form.follow([access, &model](const CapturePreferences&) {
    access->setText(model.accessibility().canPostEvents() ? QObject::tr("Allowed") : QObject::tr("Not allowed"));
  });
  form.showWhen(keys, access, [](const CapturePreferences& p) { return p.recording.showKeystrokes; });
  form.caption(keys, [](const CapturePreferences& p) {
    return p.recording.showKeystrokes && p.recording.showAllKeystrokes
               ? QObject::tr("Clicks show as green rings, keys as a label near the bottom: shortcuts such as "
                             "Ctrl+Shift+4 on their own, typing as a running line.")
               : QObject::tr("Clicks show as green rings, shortcuts such as Ctrl+Shift+4 as a label near the bottom. "
                             "Plain typing is never shown.");
  });
}

}  // namespace pictrove
