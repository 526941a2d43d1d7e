/*
 * Keeps a scrolling column of settings controls in step with one shared preferences record. Each
 * binding is a follower: a function that takes the current record and updates a widget, run once
 * when registered and again on every redraw. Edits go the other way, through change(), which hands
 * a modified copy to AppState; its preferencesChanged signal then triggers redraw. Followers run
 * in the order they were registered, so when two of them set the same property of a widget, the
 * later one wins.
 */
#include "App/Settings/SettingsForm.h"

#include "Platform/DesktopBackend.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace pictrove {

SettingsForm::SettingsForm(AppState& state, DesktopBackend& desktop, QWidget* parent)
    : QScrollArea(parent), state_(state), desktop_(desktop) {
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setSpacing(12);
  // This stretch must stay the last item: it pushes the sections to the top, and section() relies
  // on it when it picks an insert position.
  column_->addStretch();
  setWidget(content);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(&state_, &AppState::preferencesChanged, this, &SettingsForm::redraw);
}

// Edits a copy, so the shared record stays as it was until setPreferences receives the finished
// one.
void SettingsForm::change(const std::function<void(CapturePreferences&)>& edit) {
  CapturePreferences next = state_.preferences();
  edit(next);
  state_.setPreferences(std::move(next));
}

QFormLayout* SettingsForm::section(const QString& header) {
  auto* box = new QGroupBox(header);
  auto* form = new QFormLayout(box);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setRowWrapPolicy(QFormLayout::DontWrapRows);
  // Inserts just before the trailing stretch. With only the stretch, count() is 1 and the box goes
  // to index 0; the next one goes to index 1.
  column_->insertWidget(column_->count() - 1, box);
  return form;
}

QFont SettingsForm::captionFont() {
  QFont font;
  // Scales the default font: 10 points become 8.5.
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

QLabel* SettingsForm::captionLabel(const QString& text, const AdaptiveColor& color) {
  auto* label = new QLabel(text);
  // Plain text keeps Qt from reading characters such as "<" in a caption as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(captionFont());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color.current());
  label->setPalette(palette);
  return label;
}

QLabel* SettingsForm::caption(QFormLayout* section, const QString& text, const AdaptiveColor& color) {
  QLabel* label = captionLabel(text, color);
  // A row with a single widget spans both the label and the field column.
  section->addRow(label);
  return label;
}

QLabel* SettingsForm::caption(QFormLayout* section, std::function<QString(const CapturePreferences&)> text,
                              const AdaptiveColor& color) {
  // The label starts empty; follow() fills it before this returns.
  QLabel* label = caption(section, QString(), color);
  follow([label, text = std::move(text)](const CapturePreferences& p) { label->setText(text(p)); });
  return label;
}

QCheckBox* SettingsForm::toggle(QFormLayout* section, const QString& label, Field<bool> field) {
  auto* box = new QCheckBox(label);
  section->addRow(box);
  follow([box, field](const CapturePreferences& p) {
    // The field accessor needs a non-const record, so reading goes through a throwaway copy.
    CapturePreferences copy = p;
    // Without the blocker, setChecked would emit toggled and a refresh would write the settings
    // again.
    QSignalBlocker block(box);
    box->setChecked(field(copy));
  });
  connect(box, &QCheckBox::toggled, this, [this, field](bool on) { change([&](CapturePreferences& p) { field(p) = on; }); });
  return box;
}

DesktopAbilities SettingsForm::abilities() const {
  return desktop_.abilities();
}

namespace {

// Shared by both withheldHere overloads. As a free function it can't reach the private follower
// list, so the list is passed in. No reason in `why` means nothing is withheld and nothing
// changes.
bool withholdControls(SettingsForm& form, QFormLayout* section, std::initializer_list<QWidget*> controls,
                      const std::optional<std::string>& why,
                      std::vector<std::function<void(const CapturePreferences&)>>& followers) {
  if (!why) return false;
  // Followers pushed here don't run immediately, hence the direct setEnabled first. Call this
  // after any enableWhen on the same control, because a follower registered later would enable it
  // again.
  for (QWidget* control : controls) {
    control->setEnabled(false);
    // Whatever the settings say, it stays off here.
    followers.push_back([control](const CapturePreferences&) { control->setEnabled(false); });
  }
  QLabel* label = form.caption(section, QString::fromStdString(*why), MakerPalette::warning);
  label->setObjectName(QStringLiteral("withheldOnThisDesktop"));
  return true;
}

}  // namespace

bool SettingsForm::withheldHere(QFormLayout* section, std::initializer_list<QWidget*> controls,
                                DesktopAbility ability) {
  return withholdControls(*this, section, controls, abilities().withheld(ability), followers_);
}

bool SettingsForm::withheldHere(QFormLayout* section, std::initializer_list<QWidget*> controls,
                                const ActionID& action) {
  return withholdControls(*this, section, controls, abilities().withheld(action), followers_);
}

std::optional<std::string> SettingsForm::withheldWhy(DesktopAbility ability) const { return abilities().withheld(ability); }

bool SettingsForm::withholds(DesktopAbility ability) const { return withheldWhy(ability).has_value(); }

void SettingsForm::showSectionWhen(QFormLayout* section, Test test) {
  // The layout's parent widget is the group box made by section(), so its title disappears
  // together with the rows.
  follow([box = section->parentWidget(), test = std::move(test)](const CapturePreferences& p) { box->setVisible(test(p)); });
}

void SettingsForm::showWhen(QFormLayout* section, QWidget* widget, Test test) {
  // Hiding the row rather than the widget also takes away the label beside it.
  follow([section, widget, test = std::move(test)](const CapturePreferences& p) { section->setRowVisible(widget, test(p)); });
}

void SettingsForm::enableWhen(QWidget* widget, Test test) {
  follow([widget, test = std::move(test)](const CapturePreferences& p) { widget->setEnabled(test(p)); });
}

// Refreshes before storing, so a control is right from the start. The followers hold plain widget
// pointers, so those widgets must live as long as the form can redraw. A follower must not call
// follow(): growing the list would invalidate the loop in redraw().
void SettingsForm::follow(std::function<void(const CapturePreferences&)> refresh) {
  refresh(state_.preferences());
  followers_.push_back(std::move(refresh));
}

void SettingsForm::redraw() {
  // A copy: a follower may cause another change of the settings.
  CapturePreferences current = state_.preferences();
  for (const auto& follower : followers_) follower(current);
}

QString pointsTitle(std::int64_t points) {
  // 0 gives "None", 12 gives "12 px".
  return points == 0 ? QObject::tr("None") : QObject::tr("%1 px").arg(points);
}

QString shortcutText(const CapturePreferences& preferences, HotkeyAction action, const QString& none) {
  auto it = preferences.hotkeys.find(action);
  return it == preferences.hotkeys.end() ? none : QString::fromStdString(it->second.display());
}

CardWay SettingsForm::cardWay() const { return abilities().cardWay(); }

bool SettingsForm::cardsKeptInPlace() const {
  return desktop_.ownWindows().keepsWindowsInPlace();
}

}  // namespace pictrove
