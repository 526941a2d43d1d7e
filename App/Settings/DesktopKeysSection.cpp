/*
 * Finds the desktop's screenshot bindings that clash with Pictrove's shortcuts, and moves the keys
 * between the two on request. Reads and writes go through away(), which runs them on a background
 * lane and comes back with a fresh list of bindings; show() then works out the clashes and sets
 * the text and buttons from them. `busy_` lets one piece of work run at a time, and `read_` tells
 * an empty list from one not read yet. What the bindings held before a hand-over is kept in the
 * defaults store, where giveBack() finds it.
 */
#include "App/Settings/DesktopKeysSection.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "App/Settings/SettingsForm.h"
#include "Background/Background.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Base/Environment.h"
#include "Platform/DesktopAbilities.h"
#include "Platform/DesktopScreenshotKeys.h"

namespace pictrove {

DesktopKeysSection::DesktopKeysSection(SettingsForm& form, DefaultsStore& defaults,
                                       const std::function<std::unique_ptr<DesktopScreenshotKeys>()>& makeKeys,
                                       std::function<void()> registerHotkeys)
    : QObject(&form), form_(form), defaults_(defaults), registerHotkeys_(std::move(registerHotkeys)) {
  // Shared and not owned alone, because background work holds the object too and may outlast this
  // section. The desktop's name is asked for once and stays empty when the desktop isn't one whose
  // keys can be read.
  keys_ = makeKeys();
  desktop_ = keys_->desktop();

  QFormLayout* section = form.section(tr("The desktop's screenshot keys"));
  // Pictrove on the keys the desktop's own screenshot tools would use.
  QStringList replacements;
  // The order here fills %1, %2 and %3 of the label. The replacement table must have an entry for
  // each of these actions, as at() throws for a missing one.
  for (HotkeyAction action : {HotkeyAction::captureArea, HotkeyAction::captureFullScreen, HotkeyAction::captureWindow})
    replacements << QString::fromStdString(hotkeyActionSystemReplacements().at(action).display());
  auto* replace = new QCheckBox(
      tr("Use %1, %2 and %3 instead").arg(replacements[0], replacements[1], replacements[2]));
  replace->setObjectName(QStringLiteral("replaceSystemShortcuts"));
  section->addRow(replace);
  form.follow([replace](const CapturePreferences& p) {
    // Without the blocker, setting the box from the preferences would emit toggled(), and the
    // handler below would overwrite the whole hotkey table.
    QSignalBlocker block(replace);
    replace->setChecked(p.systemShortcutsReplaced);
  });
  connect(replace, &QCheckBox::toggled, this, [this](bool on) {
    // Shortcuts changed before are lost either way.
    form_.change([on](CapturePreferences& p) {
      p.systemShortcutsReplaced = on;
      p.hotkeys = on ? hotkeyActionSystemReplacements() : hotkeyActionDefaults();
    });
  });
  status_ = SettingsForm::captionLabel(QString(), MakerPalette::body);
  status_->setObjectName(QStringLiteral("desktopKeysStatus"));
  status_->setWordWrap(true);
  section->addRow(status_);
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  handOver_ = new QPushButton(tr("Hand Them Over to Pictrove"));
  handOver_->setObjectName(QStringLiteral("handOverDesktopKeys"));
  handOver_->setToolTip(tr("Takes these keys off the desktop's screenshot shortcuts, so Pictrove's work"));
  giveBack_ = new QPushButton(tr("Give Them Back"));
  giveBack_->setObjectName(QStringLiteral("giveBackDesktopKeys"));
  giveBack_->setToolTip(tr("Puts back the keys the desktop's screenshot shortcuts had before"));
  row->addWidget(handOver_);
  row->addWidget(giveBack_);
  row->addStretch();
  section->addRow(buttons);
  form.caption(section, tr("When the desktop and Pictrove want the same keys, the desktop gets them. Handing them "
                           "over changes only the keys Pictrove's shortcuts use; the desktop's other keys stay."));
  connect(handOver_, &QPushButton::clicked, this, &DesktopKeysSection::handOver);
  connect(giveBack_, &QPushButton::clicked, this, &DesktopKeysSection::giveBack);
  // The shortcuts may have changed since: what clashes is worked out anew.
  form.follow([this](const CapturePreferences&) {
    if (read_) show(bindings_);
  });
  // This section is no widget and gets no show events itself, so it watches the label's to learn
  // that the tab has come up.
  status_->installEventFilter(this);
  // Needs the label and both buttons to exist. With nothing read yet, it puts up the \"Reading\"
  // line, or the line for a desktop that can't be read.
  show({});
  refresh();
}

// Work under way holds the bindings object and ends on its own.
DesktopKeysSection::~DesktopKeysSection() = default;

bool DesktopKeysSection::eventFilter(QObject*, QEvent* event) {
  // Someone may have changed the desktop's keys while the tab was hidden. Before the first read
  // ends there is nothing to renew, as the constructor has started that read. Returning false lets
  // the label handle the event as usual.
  if (event->type() == QEvent::Show && read_ && !busy_) refresh();
  return false;
}

void DesktopKeysSection::away(std::function<std::vector<DesktopKeyBinding>(DesktopScreenshotKeys&)> work) {
  busy_ = true;
  // Turns the buttons off for the time of the work. show() takes its list by value, so passing the
  // member it then assigns to is fine.
  show(bindings_);
  // One piece of work at a time: `busy_` keeps the buttons off meanwhile.
  Background::run(
      Background::lane("Desktop keys"), this, [keys = keys_, work = std::move(work)] { return work(*keys); },
      [this](std::vector<DesktopKeyBinding> read) {
        busy_ = false;
        read_ = true;
        show(std::move(read));
        Q_EMIT settled();
      });
}

void DesktopKeysSection::refresh() {
  if (!desktop_ || busy_) return;
  away([](DesktopScreenshotKeys& keys) { return keys.bindings(); });
}

void DesktopKeysSection::handOver() {
  // Works on the clashes show() last found, the same ones the user sees listed.
  if (clashes_.empty() || busy_) return;
  // What each binding held is kept once: a second hand-over keeps the first.
  std::vector<DesktopKeyBinding> kept = DesktopKeys::handedOver(defaults_.value(DesktopKeys::handedOverKey));
  std::vector<DesktopKeyBinding> changes;
  for (const DesktopKeyBinding& binding : bindings_) {
    // Takes out just the clashing keys: a binding with two keys, one of them clashing, keeps the
    // other. A binding that comes back equal had no clash and is neither written nor recorded.
    DesktopKeyBinding left = DesktopKeys::without(binding, clashes_);
    if (left == binding) continue;
    changes.push_back(left);
    bool known = std::any_of(kept.begin(), kept.end(), [&](const DesktopKeyBinding& k) {
      return k.desktop == binding.desktop && k.id == binding.id;
    });
    if (!known) kept.push_back(binding);
  }
  // Stored before the desktop is changed, so the old keys are on record even if the work ends
  // halfway.
  defaults_.setValue(std::string(DesktopKeys::handedOverKey), DesktopKeys::storing(kept));
  // The bindings are read back after the writes, so the section shows what the desktop holds now
  // and not what was asked for. The connection below fires once, so later reads don't register the
  // hotkeys again.
  away([changes](DesktopScreenshotKeys& keys) {
    for (const DesktopKeyBinding& change : changes) keys.setKeys(change);
    return keys.bindings();
  });
  // Ours may have failed to register while the desktop held them.
  connect(this, &DesktopKeysSection::settled, this, [this] { registerHotkeys_(); }, Qt::SingleShotConnection);
}

void DesktopKeysSection::giveBack() {
  std::vector<DesktopKeyBinding> kept = DesktopKeys::handedOver(defaults_.value(DesktopKeys::handedOverKey));
  if (kept.empty() || busy_) return;
  std::vector<DesktopKeyBinding> mine;
  std::vector<DesktopKeyBinding> others;
  for (const DesktopKeyBinding& binding : kept) (binding.desktop == desktop_ ? mine : others).push_back(binding);
  // Another desktop's bindings wait for a session of that desktop.
  if (others.empty()) defaults_.removeValue(std::string(DesktopKeys::handedOverKey));
  else defaults_.setValue(std::string(DesktopKeys::handedOverKey), DesktopKeys::storing(others));
  // The store was updated first, so the show() inside away() already hides the button when nothing
  // is left to give back. Here the recorded bindings are written whole, with the keys they had.
  away([mine](DesktopScreenshotKeys& keys) {
    for (const DesktopKeyBinding& binding : mine) keys.setKeys(binding);
    return keys.bindings();
  });
}

void DesktopKeysSection::show(std::vector<DesktopKeyBinding> bindings) {
  bindings_ = std::move(bindings);
  const CapturePreferences& preferences = form_.preferences();
  // Worked out from the current hotkeys on each call, which is why a changed shortcut needs no new
  // read of the desktop.
  clashes_ = DesktopKeys::clashes(bindings_, preferences.hotkeys);
  const QString desktop = QString::fromStdString(desktop_.value_or(""));
  QStringList lines;
  if (!desktop_) {
    lines << tr("Pictrove can't read this desktop's screenshot keys. If a shortcut doesn't work, the desktop may "
                "hold its keys: look in the desktop's keyboard settings.");
  } else if (!read_) {
    lines << tr("Reading %1's screenshot keys\u2026").arg(desktop);
  } else if (clashes_.empty()) {
    lines << tr("None of %1's screenshot keys is one Pictrove's shortcuts use.").arg(desktop);
  } else {
    for (const DesktopKeyClash& clash : clashes_) {
      // Names the key the way Pictrove writes its own shortcuts, and falls back to the clash's own
      // text if the action has no hotkey.
      auto hotkey = preferences.hotkeys.find(clash.action);
      QString keyText = hotkey != preferences.hotkeys.end() ? QString::fromStdString(hotkey->second.display())
                                                            : QString::fromStdString(clash.key);
      lines << tr("%1's \u201c%2\u201d holds %3, which %4 uses.")
                   .arg(desktop, QString::fromStdString(clash.binding.title), keyText,
                        tr(std::string(title(clash.action)).c_str()));
    }
  }
  status_->setText(lines.join(QLatin1Char('\n')));
  // Read from the store each time, so keys handed over in an earlier run can still be given back.
  const bool kept = !DesktopKeys::handedOver(defaults_.value(DesktopKeys::handedOverKey)).empty();
  handOver_->setEnabled(!busy_ && !clashes_.empty());
  handOver_->setVisible(desktop_.has_value());
  giveBack_->setVisible(kept && desktop_.has_value());
  giveBack_->setEnabled(!busy_);
}

}  // namespace pictrove
