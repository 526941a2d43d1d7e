/*
 * Adds the "Beautify", "Smart paste" and "Delete last capture" groups to a settings form, and
 * manages the list of saved presets. Most rows are bound straight to preferences, but the preset
 * rows are torn down and built again by showPresets() on each change. What must survive a rebuild,
 * namely which preset is being renamed, the text typed so far and the last rename error, is
 * therefore kept in members and not in the widgets.
 */
#include "App/Settings/CaptureExtrasSettingsSection.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Settings/SettingsForm.h"
#include "Core/Actions/ActionID.h"
#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Beautify/BeautifyStyle.h"
#include "Platform/AccessibilityProbe.h"

namespace pictrove {

// Being a child of the form, the object is deleted with it, so callers create it with new and keep
// no pointer. The form's callbacks capture this object.
CaptureExtrasSettingsSection::CaptureExtrasSettingsSection(SettingsForm& form, AccessibilityProbe& accessibility)
    : QObject(&form), form_(form), accessibility_(accessibility) {
  addBeautify();
  addSmartPaste();
  addDeleteLast();
}

// A solid color or gradient that equals a preset is called by the preset's name. Otherwise a solid
// color shows its hex value and a gradient just "Gradient". A solid color matching a preset named
// Paper, with padding 64, starts "Paper, padding 64", and the size's title follows.
QString CaptureExtrasSettingsSection::summary(const BeautifyStyle& style) {
  QString background;
  const BeautifyBackground& b = style.background;
  switch (b.kind) {
    case BeautifyBackground::Kind::solid:
      background = QString::fromStdString(b.start.hex());
      for (const auto& preset : BeautifyBackground::solidPresets())
        if (preset.color == b.start) {
          background = QString::fromUtf8(preset.name.data(), int(preset.name.size()));
          break;
        }
      break;
    case BeautifyBackground::Kind::gradient:
      background = tr("Gradient");
      // Both end colors must match; a gradient sharing only one of them with a preset keeps the
      // general word.
      for (const auto& preset : BeautifyGradient::presets())
        if (preset.start == b.start && preset.end == b.end) {
          background = QString::fromStdString(preset.name);
          break;
        }
      break;
    case BeautifyBackground::Kind::transparent: background = tr("Transparent"); break;
    case BeautifyBackground::Kind::wallpaper: background = tr("Wallpaper"); break;
  }
  return tr("%1, padding %2, %3").arg(background).arg(style.padding).arg(QString::fromStdString(style.size.title()));
}

// Looks only at the actions' own shortcuts, and points to the Actions tab when there is none. The
// action is given by its raw id, which must match the catalogue's spelling.
QString CaptureExtrasSettingsSection::shortcutText(const std::string& action) const {
  const auto& hotkeys = form_.preferences().actions.hotkeys;
  auto it = hotkeys.find(ActionID{action});
  if (it == hotkeys.end()) return tr("None (set one in Settings, Actions)");
  return QString::fromStdString(it->second.display());
}

void CaptureExtrasSettingsSection::addBeautify() {
  beautify_ = form_.section(tr("Beautify"));
  form_.toggle(beautify_, tr("Beautify screenshots"), [](CapturePreferences& p) -> bool& { return p.beautify.enabled; });
  auto* preset = new QComboBox;
  preset->setObjectName(QStringLiteral("defaultPreset"));
  beautify_->addRow(tr("Default preset"), preset);
  form_.follow([preset](const CapturePreferences& p) {
    // Clearing and refilling the list moves the current index, so signals stay blocked until the
    // new selection is in place.
    QSignalBlocker block(preset);
    preset->clear();
    for (const BeautifyPreset& item : p.beautify.presets) preset->addItem(QString::fromStdString(item.name));
    preset->setEnabled(!p.beautify.presets.empty());
    auto chosen = p.beautify.defaultPreset();
    // Stays -1, which shows an empty selection, when there is no default preset or its id isn't in
    // the list. The test of chosen in the loop condition keeps chosen->id from being read while it
    // is empty.
    int index = -1;
    for (std::size_t i = 0; chosen && i < p.beautify.presets.size(); ++i)
      if (p.beautify.presets[i].id == chosen->id) index = static_cast<int>(i);
    preset->setCurrentIndex(index);
  });
  // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so refilling
  // the list can't change the default.
  connect(preset, &QComboBox::activated, this, [this](int index) {
    form_.change([&](CapturePreferences& p) {
      // The list is indexed as it stands at the time of the change, so an index that no longer
      // fits is ignored.
      if (index >= 0 && index < static_cast<int>(p.beautify.presets.size()))
        p.beautify.defaultPresetID = p.beautify.presets[static_cast<std::size_t>(index)].id;
    });
  });
  QCheckBox* autoApply = form_.toggle(beautify_, tr("Apply the default preset automatically"),
                                      [](CapturePreferences& p) -> bool& { return p.beautify.autoApply; });
  // A fixed container for rows that come and go: showPresets() swaps its contents while the form
  // keeps one row to show or hide.
  presetRows_ = new QWidget;
  new QVBoxLayout(presetRows_);
  presetRows_->layout()->setContentsMargins(0, 0, 0, 0);
  beautify_->addRow(presetRows_);
  auto enabled = [](const CapturePreferences& p) { return p.beautify.enabled; };
  // While Beautify is off these three rows are hidden; the toggle itself and the caption stay.
  for (QWidget* row : {static_cast<QWidget*>(preset), static_cast<QWidget*>(autoApply), presetRows_})
    form_.showWhen(beautify_, row, enabled);
  form_.follow([this](const CapturePreferences&) { showPresets(); });
  form_.caption(beautify_,
                tr("Puts a screenshot on a background (a color, a gradient or your wallpaper) with padding, rounded "
                   "corners and a shadow, at its own size or for an X post, LinkedIn or a README. Open it from the "
                   "editor's wand button, Quick Access or the command palette; it saves a new file and never changes "
                   "the original. Save new presets from the Beautify window. With \"%1\" on, every new screenshot you "
                   "take gets the default preset before it is saved (not agent captures or Capture and Send to Agent).")
                    .arg(tr("Apply the default preset automatically")));
}

// Empties the container and builds one row per preset, with a text field for the one being renamed
// and a summary for the rest. It runs for each change of preferences and also by hand when only
// renaming_ or problem_ has changed.
void CaptureExtrasSettingsSection::showPresets() {
  QLayout* rows = presetRows_->layout();
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A rebuild is often started by a click on a button inside the row being removed.
      // deleteLater keeps that button alive until its signal has returned, while hiding and
      // unparenting take it off the screen at once.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt hands over ownership of the layout item, which is separate from the widget it holds.
    delete item;
  }
  for (const BeautifyPreset& preset : form_.preferences().beautify.presets) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    Uuid id = preset.id;
    // An empty renaming_ equals no id, so outside a rename each preset gets the plain row.
    if (renaming_ == id) {
      auto* field = new QLineEdit(newName_);
      field->setPlaceholderText(tr("Name"));
      line->addWidget(field, 1);
      // Each edit is copied to newName_, so a rebuild during typing creates a field with the same
      // text. textEdited is emitted for the user's edits, not for text set by the program.
      connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { newName_ = text; });
      auto* done = new QPushButton(tr("Done"));
      auto* cancel = new QPushButton(tr("Cancel"));
      line->addWidget(done);
      line->addWidget(cancel);
      connect(field, &QLineEdit::returnPressed, this, [this, id] { rename(id); });
      connect(done, &QPushButton::clicked, this, [this, id] { rename(id); });
      connect(cancel, &QPushButton::clicked, this, [this] {
        renaming_.reset();
        showPresets();
      });
    } else {
      auto* text = new QVBoxLayout;
      auto* name = new QLabel(QString::fromStdString(preset.name));
      // Preset names are the user's own text. Without this QLabel would guess the format and could
      // render a name containing tags as rich text.
      name->setTextFormat(Qt::PlainText);
      text->addWidget(name);
      text->addWidget(SettingsForm::captionLabel(summary(preset.style)));
      line->addLayout(text, 1);
      auto* renameButton = new QPushButton(tr("Rename"));
      auto* deleteButton = new QPushButton(tr("Delete"));
      line->addWidget(renameButton);
      line->addWidget(deleteButton);
      QString current = QString::fromStdString(preset.name);
      // Name and id are captured by value, as the preset in the list may move or vanish before the
      // click. newName_ is filled first because showPresets() reads it to create the field.
      connect(renameButton, &QPushButton::clicked, this, [this, id, current] {
        newName_ = current;
        renaming_ = id;
        showPresets();
      });
      connect(deleteButton, &QPushButton::clicked, this,
              [this, id] { form_.change([&](CapturePreferences& p) { p.beautify.remove(id); }); });
    }
    rows->addWidget(row);
  }
  if (problem_) rows->addWidget(SettingsForm::captionLabel(*problem_, MakerPalette::warning));
}

// On failure renaming_ stays set, so the field returns with the typed text and the error below the
// list. On success both are cleared and the row goes back to its summary.
void CaptureExtrasSettingsSection::rename(const Uuid& id) {
  std::optional<BeautifyNameError> failure;
  std::string name = newName_.toStdString();
  // The lambda writes to a local by reference, which works because change() runs it before
  // returning.
  form_.change([&](CapturePreferences& p) { failure = p.beautify.rename(id, name); });
  if (failure) {
    problem_ = QString::fromStdString(failure->message);
  } else {
    renaming_.reset();
    problem_.reset();
  }
  // Needed even though a change of preferences redraws the list: renaming_ and problem_ are
  // settled only after change() is done.
  showPresets();
}

void CaptureExtrasSettingsSection::addSmartPaste() {
  QFormLayout* smart = form_.section(tr("Smart paste"));
  form_.toggle(smart, tr("Smart paste"), [](CapturePreferences& p) -> bool& { return p.smartPaste; });
  auto* shortcut = new QLabel;
  smart->addRow(tr("Paste as Markdown"), shortcut);
  form_.follow([this, shortcut](const CapturePreferences&) { shortcut->setText(shortcutText("pasteAsMarkdown")); });
  // The probe is asked each time the text is made, not once at construction, so a redraw picks up
  // a changed answer.
  QLabel* note = form_.caption(smart, [this](const CapturePreferences&) {
    return accessibility_.canPostEvents()
               ? tr("Pictrove can press keys on this desktop, so Paste as Markdown pastes for you.")
               : tr("Pictrove can't press keys on this desktop, so Paste as Markdown copies the Markdown and you press "
                    "Ctrl+V.");
  }, MakerPalette::body);
  form_.showWhen(smart, note, [](const CapturePreferences& p) { return p.smartPaste; });
  form_.caption(smart, tr("A copied screenshot carries the image (PNG), the file and, as its own Markdown type, an "
                          "image link such as ![text](file:///\u2026) with the text read from it as alt text when Copy "
                          "Text is on (Settings, AI), else the file name. Ctrl+V in Slack, GitHub and Linear pastes "
                          "the image: they run in a browser engine, which only sees the image and plain text, so the "
                          "Markdown type stays out of the way. Paste as Markdown puts the Markdown itself on the "
                          "clipboard as text for Markdown editors, notes apps and AI agents in a terminal; the link "
                          "points at a file on this computer, so it only shows the picture in apps that can read "
                          "local files (GitHub, Slack and Linear can't). While Smart paste is on, Pictrove takes its "
                          "shortcut everywhere. Change or clear the shortcut in Settings, Actions."));
}

// The toggle stands apart from the shortcut shown below it: the shortcut is only displayed here
// and is set in the Actions tab.
void CaptureExtrasSettingsSection::addDeleteLast() {
  QFormLayout* last = form_.section(tr("Delete last capture"));
  form_.toggle(last, tr("Delete Last Capture"), [](CapturePreferences& p) -> bool& { return p.deleteLastCapture; });
  auto* shortcut = new QLabel;
  last->addRow(tr("Shortcut"), shortcut);
  form_.follow([this, shortcut](const CapturePreferences&) { shortcut->setText(shortcutText("deleteLastCapture")); });
  form_.caption(last, tr("Moves the newest capture to the Trash: the saved file in the capture folder and History's "
                         "copy (a file you saved elsewhere with Save As stays). A note offers Undo for 5 seconds. Also "
                         "in the tray menu and the command palette. Needs Keep a history of captures (Settings, "
                         "General)."));
}

}  // namespace pictrove
