// "Before recording", "While recording" and "Clicks and keys in the video".
#include "App/Recording/RecordingService.h"
#include "App/Settings/RecordingSettingsView.h"
#include <cstdlib>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Recording/FocusSwitch.h"
#include "Core/Base/Unicode.h"
#include "Core/Recording/FocusShortcuts.h"
#include "Core/Recording/RecordingCountdown.h"
#include "Platform/AccessibilityProbe.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

namespace {

// The programs that turn Do Not Disturb on and off, named as free text:
// there is nothing to list them from, so the check looks each up on PATH the
// way the recording runs it.
void addFocusSetup(SettingsForm& form, RecordingService& recording, QFormLayout* during) {
  // One widget holds the whole setup, so a single showWhen at the end shows or hides all of it as
  // one row.
  auto* setup = new QWidget;
  auto* stack = new QVBoxLayout(setup);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  // How the names run on this desktop: its own switch while they are left
  // as they came, else the programs.
  QLabel* how = SettingsForm::captionLabel(QString());
  how->setObjectName(QStringLiteral("focusWay"));
  how->setWordWrap(true);
  stack->addWidget(how);
  // The service is captured by reference here and in the visibility test below, so it must outlive
  // the form's use of them.
  form.follow([&recording, how](const CapturePreferences& p) {
    FocusSwitch& focus = recording.focusSwitch();
    const QString desktop = QString::fromStdString(focus.desktop().value_or(""));
    // The way depends on the stored name as well as on the desktop, so the text is worked out
    // again whenever the form passes on preferences: naming a program can change which case
    // applies.
    switch (focus.way(p.recording.focusOnShortcut, true)) {
      case FocusSwitch::Way::desktop:
        how->setText(desktop == QLatin1String("GNOME")
                         ? QObject::tr("Uses GNOME's notification banners: they are hidden while you record and "
                                       "shown again after, as they were.")
                         : QObject::tr("Uses %1's Do Not Disturb: it is on while you record and put back as it "
                                       "was after.")
                               .arg(desktop));
        break;
      // Both cases get the same text: with nothing to switch with, naming programs is the way
      // forward.
      case FocusSwitch::Way::program:
      case FocusSwitch::Way::nothing:
        how->setText(QObject::tr("Pictrove runs two programs you name here, one that turns Do Not Disturb on and "
                                 "one that turns it off. Each is looked up on your PATH and run without arguments. "
                                 "Do Not Disturb is turned off when the recording stops, even if it was on before."));
        break;
    }
  });
  // The stored standard name is no program: it stands for the desktop's own
  // switch, so the field shows it empty, and an emptied field stores it.
  auto field = [&form, stack](const QString& label, std::string RecordingPreferences::*name, const char* id,
                              std::string_view standard) {
    // Builds one labeled row. name is a pointer to the member it edits, so the same code serves
    // the program that turns it on and the one that turns it off.
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(id));
    edit->setPlaceholderText(QObject::tr("None: the desktop's own switch"));
    edit->setAccessibleName(label);
    auto* row = new QFormLayout;
    row->addRow(label, edit);
    stack->addLayout(row);
    // textEdited fires for typing but not for setText, so the follow function below can't trigger
    // a store. Trimming only decides whether the field counts as empty: a name typed with spaces
    // around it is stored with them.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&form, name, standard](const QString& text) {
      form.change([&](CapturePreferences& p) {
        p.recording.*name = text.trimmed().isEmpty() ? std::string(standard) : text.toStdString();
      });
    });
    form.follow([edit, name, standard](const CapturePreferences& p) {
      const std::string& value = p.recording.*name;
      const QString shown = Unicode::trimmed(value) == standard ? QString() : QString::fromStdString(value);
      // setText moves the cursor to the end, so it is skipped while the text already matches;
      // otherwise typing in the middle of a name would lose its place when the form refreshes.
      if (edit->text() != shown) edit->setText(shown);
    });
  };
  field(QObject::tr("Program to turn it on"), &RecordingPreferences::focusOnShortcut, "focusOnShortcut",
        FocusShortcuts::defaultOnName);
  field(QObject::tr("Program to turn it off"), &RecordingPreferences::focusOffShortcut, "focusOffShortcut",
        FocusShortcuts::defaultOffName);
  auto* check = new QPushButton(QObject::tr("Check Programs"));
  check->setObjectName(QStringLiteral("checkFocusPrograms"));
  auto* status = SettingsForm::captionLabel(QString(), MakerPalette::body);
  status->setObjectName(QStringLiteral("focusProgramsStatus"));
  // Stays hidden until the first check; its text then describes that check and isn't updated by
  // later edits.
  status->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(check);
  buttons->addStretch();
  stack->addLayout(buttons);
  stack->addWidget(status);
  QObject::connect(check, &QPushButton::clicked, status, [&form, status] {
    const RecordingPreferences& recording = form.preferences().recording;
    // getenv returns null when PATH isn't set, which is passed on as an empty path.
    const char* path = std::getenv("PATH");
    // The standard names are no programs to look for.
    std::vector<std::string> named;
    if (Unicode::trimmed(recording.focusOnShortcut) != FocusShortcuts::defaultOnName)
      named.push_back(recording.focusOnShortcut);
    if (Unicode::trimmed(recording.focusOffShortcut) != FocusShortcuts::defaultOffName)
      named.push_back(recording.focusOffShortcut);
    std::vector<std::string> missing = FocusShortcuts::missingPrograms(named, path ? path : "");
    // Tested before missing, because with no names there is nothing to miss and the check could
    // otherwise report programs as ready.
    if (named.empty()) {
      status->setText(QObject::tr("No programs are named: the desktop's own switch is used."));
    } else if (missing.empty()) {
      // named holds one or two entries here, since each field adds at most one.
      status->setText(named.size() == 2 ? QObject::tr("Both programs are ready.") : QObject::tr("The program is ready."));
    } else {
      QStringList quoted;
      // Two missing names a and b read as "a", "b".
      for (const std::string& name : missing) quoted << QStringLiteral("\"%1\"").arg(QString::fromStdString(name));
      status->setText(QObject::tr("Not found on your PATH: %1.").arg(quoted.join(QStringLiteral(", "))));
    }
    status->show();
  });
  during->addRow(setup);
  // Where nothing can switch it, the names stay in reach: naming programs
  // is how it becomes possible.
  form.showWhen(during, setup, [&recording](const CapturePreferences& p) {
    // With Do Not Disturb off, the setup hides if it can be switched and shows if it can't. With
    // it on, the setup shows either way, so the programs can be changed while they are in use.
    return p.recording.doNotDisturb || !recording.focusSwitch().canSwitch(p.recording);
  });
}

}  // namespace

// Adds three sections in the order they show. Rows that depend on the desktop or on other choices
// are governed by functions handed to the form, which hold references to the service and the
// probe, so both must live as long as the form may call them.
void addRecordingExtrasSections(SettingsForm& form, RecordingService& recording, AccessibilityProbe& accessibility) {
  QFormLayout* before = form.section(QObject::tr("Before recording"));
  std::vector<std::pair<std::int64_t, QString>> countdowns;
  // Each choice keeps its seconds as the value and shows the title made from them; the picker
  // stores the seconds.
  for (std::int64_t seconds : RecordingPreferences::countdownChoices)
    countdowns.emplace_back(seconds, QString::fromStdString(RecordingCountdown::title(seconds)));
  form.picker<std::int64_t>(before, QObject::tr("Countdown"),
                            [](CapturePreferences& p) -> std::int64_t& { return p.recording.countdownSeconds; },
                            countdowns);
  form.caption(before, QObject::tr("The countdown shows in the middle of the area and never in the video. Esc or the "
                                   "record shortcut cancels it."));

  QFormLayout* during = form.section(QObject::tr("While recording"));
  // The returned checkbox is kept so it can be passed to withheldHere, which ties the row to an
  // ability of the desktop.
  QCheckBox* icons = form.toggle(during, QObject::tr("Hide desktop icons while recording"),
                                 [](CapturePreferences& p) -> bool& { return p.recording.hideDesktopIcons; });
  form.caption(during, QObject::tr("Covers the icons on the recorded display with a still copy of your wallpaper, "
                                   "and removes it when you stop. The file manager isn't changed. A moving wallpaper "
                                   "shows as a still image."));
  // The copy must stay under every window, which only some desktops allow.
  form.withheldHere(during, {icons}, DesktopAbility::windowStacking);
  QCheckBox* quiet = form.toggle(during, QObject::tr("Turn on Do Not Disturb while recording"),
                                 [](CapturePreferences& p) -> bool& { return p.recording.doNotDisturb; });
  quiet->setObjectName(QStringLiteral("doNotDisturb"));
  // Off and nothing to switch it with: it can't be turned on until programs
  // are named. Once on, it can always be turned off.
  form.enableWhen(quiet, [&recording](const CapturePreferences& p) {
    return p.recording.doNotDisturb || recording.focusSwitch().canSwitch(p.recording);
  });
  QLabel* none = form.caption(during, QObject::tr("This desktop has no Do Not Disturb that Pictrove can turn. Name "
                                                  "a program that turns it on and one that turns it off below."),
                              MakerPalette::warning);
  none->setObjectName(QStringLiteral("noDoNotDisturb"));
  // canSwitch is asked about the preferences at hand, so naming programs below can make this
  // warning go and the checkbox above usable.
  form.showWhen(during, none, [&recording](const CapturePreferences& p) { return !recording.focusSwitch().canSwitch(p.recording); });
  // Called after the warning, whose text points to the fields below it.
  addFocusSetup(form, recording, during);

  QFormLayout* keys = form.section(QObject::tr("Clicks and keys in the video"));
  QCheckBox* clicks =
      form.toggle(keys, QObject::tr("Show clicks"), [](CapturePreferences& p) -> bool& { return p.recording.showClicks; });
  QCheckBox* shortcuts = form.toggle(keys, QObject::tr("Show keyboard shortcuts"),
                                     [](CapturePreferences& p) -> bool& { return p.recording.showKeystrokes; });
  QCheckBox* all = form.toggle(keys, QObject::tr("Show all keystrokes, not only shortcuts"),
                               [](CapturePreferences& p) -> bool& { return p.recording.showAllKeystrokes; });
  form.withheldHere(keys, {clicks, shortcuts, all}, DesktopAbility::globalInput);
  form.showWhen(keys, all, [](const CapturePreferences& p) { return p.recording.showKeystrokes; });
  QLabel* typing = form.caption(keys, QObject::tr("Everything you type shows in the video, so anyone who watches it "
                                                  "can read it. Password fields are never shown: while one has the "
                                                  "keyboard, no keys show at all."),
                                MakerPalette::warning);
  // Both flags are tested because the second may still be stored as true while shortcuts are off
  // and its checkbox is hidden.
  form.showWhen(keys, typing,
                [](const CapturePreferences& p) { return p.recording.showKeystrokes && p.recording.showAllKeystrokes; });
  auto* access = new QLabel;
  keys->addRow(QObject::tr("Accessibility"), access);
  // The permission isn't part of the preferences, so this ignores its argument and shows what the
  // probe says when the form runs it; a change in between shows at the next run.
  form.follow([access, &accessibility](const CapturePreferences&) {
    access->setText(accessibility.canPostEvents() ? QObject::tr("Allowed") : QObject::tr("Not allowed"));
  });
  form.showWhen(keys, access, [](const CapturePreferences& p) { return p.recording.showKeystrokes; });
  // Same test as for the warning above: the text says typing is never shown unless both flags are
  // on. With showKeystrokes off and showAllKeystrokes on, the second text is used.
  form.caption(keys, [](const CapturePreferences& p) {
    return p.recording.showKeystrokes && p.recording.showAllKeystrokes
               ? QObject::tr("Clicks show as green rings, keys as a label near the bottom: shortcuts such as "
                             "Ctrl+Shift+4 on their own, typing as a running line.")
               : QObject::tr("Clicks show as green rings, shortcuts such as Ctrl+Shift+4 as a label near the bottom. "
                             "Plain typing is never shown.");
  });
}

}  // namespace pictrove
