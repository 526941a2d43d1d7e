/*
 * Builds the pane that manages the destinations a capture can be sent to and turns its clicks into
 * edits of the stored preferences. A button runs a method that edits through editAgent, while the
 * closures given to follow read the preferences back and set the rows, the buttons' states and the
 * editor's visibility. selection_ ties these together: it names a destination by id, lives outside
 * the preferences, and so is altered through select, which redraws. Methods that add or remove
 * edit first and select afterwards, so the new selection is drawn against the updated list.
 */
#include "App/SendToAgent/SendToAgentSettingsView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

// Passes the length along, because a string_view need not end in a null character.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One destination: its kind's symbol, its name over the kind's title (unless
// the name is that title), and
// "Default" on the default one. The whole row is the button.
QPushButton* destinationRow(const AgentDestination& destination, bool isDefault, bool selected) {
  // Made without a parent: the caller must put the row in a layout, which then gives it an owner.
  auto* row = new QPushButton;
  row->setObjectName(QStringLiteral("destination.") + QString::fromStdString(destination.id.string()));
  row->setFlat(true);
  row->setCheckable(true);
  row->setChecked(selected);
  row->setCursor(Qt::PointingHandCursor);
  QString kindTitle = QObject::tr(std::string(title(destination.kind)).c_str());
  // The visible text sits in child labels and the button has none of its own, so assistive tools
  // need this name. An empty destination name falls back to the kind's title.
  row->setAccessibleName(destination.name.empty() ? kindTitle : QString::fromStdString(destination.name));
  row->setToolTip(kindTitle);
  // The kind's symbol is the button's own icon, in a 20-point slot on the left.
  row->setIcon(Symbols::icon(symbolName(destination.kind), MakerPalette::accent.current()));
  row->setIconSize(QSize(16, 16));
  auto* line = new QHBoxLayout(row);
  // The left margin is 34: 6 to the slot, 20 for the slot and 8 of gap. A 16-wide icon centred in
  // that slot starts at 6 + 2 = 8, which is the padding-left in the style sheet below. Change
  // these numbers together or the text and icon drift apart.
  line->setContentsMargins(6 + 20 + 8, 2, 6, 2);
  line->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new QLabel(QString::fromStdString(destination.name));
  name->setObjectName(QStringLiteral("name"));
  // Names are shown literally. With QLabel's automatic format, a name that looks like markup would
  // be rendered as rich text.
  name->setTextFormat(Qt::PlainText);
  texts->addWidget(name);
  // A name that is the kind's own title ("Claude Code") says it once.
  if (QString::fromStdString(destination.name).compare(kindTitle, Qt::CaseInsensitive) != 0) {
    QLabel* kind = SettingsForm::captionLabel(kindTitle);
    kind->setObjectName(QStringLiteral("kind"));
    texts->addWidget(kind);
  }
  // The stretch gives the texts all the spare width, which pushes the "Default" marker to the
  // right edge.
  line->addLayout(texts, 1);
  if (isDefault) {
    QLabel* marker = SettingsForm::captionLabel(QObject::tr("Default"), MakerPalette::accent);
    marker->setObjectName(QStringLiteral("default"));
    QFont font = marker->font();
    font.setWeight(QFont::DemiBold);
    marker->setFont(font);
    marker->setWordWrap(false);
    line->addWidget(marker);
  }
  // The labels lie on top of the button, so the mouse has to pass through them for the row to act
  // as one. This comes after the layouts are joined: the labels in `texts` become children of the
  // row only once `texts` is added to `line`, and findChildren would miss them earlier.
  for (QLabel* label : row->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  QColor background = MakerPalette::accent.current();
  // Selection is a tint of the accent colour. An alpha of 0.15 comes out as 38 of 255, so the
  // HexArgb name starts with #26; an unselected row gets #00 and is fully transparent.
  background.setAlphaF(selected ? 0.15f : 0.0f);
  row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding-left: 8px; background: %1; }")
                         .arg(background.name(QColor::HexArgb)));
  // A push button's size hint counts its own text and icon, not a layout set on it. Without this
  // minimum, a row with two lines of text could be cut off.
  int height = line->sizeHint().height();
  row->setMinimumHeight(height);
  return row;
}

}  // namespace

// Sections are created from top to bottom, and each widget or member a follow closure uses is set
// before that closure is registered. Keep that order when adding controls.
SendToAgentSettingsView::SendToAgentSettingsView(AppState& state, DesktopBackend& desktop, AppPaths paths,
                                                 FolderChooser& folders)
    : SettingsForm(state, desktop) {
  setObjectName(QStringLiteral("sendToAgentSettings"));

  QFormLayout* shortcut = section(tr("Shortcut"));
  auto* keys = new QLabel;
  keys->setObjectName(QStringLiteral("sendToAgentShortcut"));
  shortcut->addRow(tr("Capture and Send to Agent"), keys);
  follow([keys](const CapturePreferences& p) {
    keys->setText(shortcutText(p, HotkeyAction::sendToAgent, tr("No shortcut")));
  });
  caption(shortcut, tr("Press it, pick an area, and the screenshot goes to the default destination with its context. "
                       "Quick Access, the editor and the menu also have Send to Agent for a capture you already "
                       "have. Change the keys in Shortcuts."));

  QFormLayout* includes = section(tr("What a pack includes"));
  // The accessor returns a reference, so one lambda serves for both reading and writing the field.
  // The explicit bool& matters: a deduced return type would be a plain bool copy.
  toggle(includes, tr("Include the text in the screenshot"),
         [](CapturePreferences& p) -> bool& { return p.agent.includeText; })
      ->setObjectName(QStringLiteral("includeText"));
  toggle(includes, tr("Include the git repository and branch"),
         [](CapturePreferences& p) -> bool& { return p.agent.includeRepository; })
      ->setObjectName(QStringLiteral("includeRepository"));
  caption(includes, tr("Found from the window title of Visual Studio Code, Cursor, Windsurf, Zed or a terminal and "
                       "the repository's own files."));
  toggle(includes, tr("Include the browser address"),
         [](CapturePreferences& p) -> bool& { return p.agent.includeBrowserAddress; })
      ->setObjectName(QStringLiteral("includeBrowserAddress"));
  caption(includes, tr("Asks Firefox, Chrome, Brave, Edge or Vivaldi for the address of the front tab, through "
                       "the desktop's accessibility bus, which is on while this is."));
  caption(includes, tr("Every pack also has the screenshot, the time, the app and window in front and, from the "
                       "editor, the numbered steps and notes. The text is read on this computer."));

  QFormLayout* destinations = section(tr("Destinations"));
  // The rows get a widget of their own, so refreshRows can empty and refill rows_ without touching
  // the form's other rows.
  auto* list = new QWidget;
  rows_ = new QVBoxLayout(list);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  destinations->addRow(list);

  auto* buttons = new QHBoxLayout;
  auto* addButton = new QToolButton;
  addButton->setObjectName(QStringLiteral("addDestination"));
  addButton->setText(tr("Add"));
  addButton->setPopupMode(QToolButton::InstantPopup);
  addButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // setMenu doesn't take ownership, so the button is made the menu's parent and deletes it.
  auto* menu = new QMenu(addButton);
  for (AgentDestinationKind kind : allCases<AgentDestinationKind>()) {
    QAction* item = menu->addAction(Symbols::icon(symbolName(kind)), tr(std::string(title(kind)).c_str()));
    item->setObjectName(QStringLiteral("add.") + qs(toString(kind)));
    // The kind is captured by value because the loop variable is gone by the time the item is
    // triggered.
    connect(item, &QAction::triggered, this, [this, kind] { add(kind); });
  }
  addButton->setMenu(menu);
  buttons->addWidget(addButton);
  auto* duplicateButton = new QPushButton(tr("Duplicate"));
  duplicateButton->setObjectName(QStringLiteral("duplicateDestination"));
  buttons->addWidget(duplicateButton);
  auto* deleteButton = new QPushButton(tr("Delete"));
  deleteButton->setObjectName(QStringLiteral("deleteDestination"));
  QPalette danger = deleteButton->palette();
  danger.setColor(QPalette::ButtonText, MakerPalette::danger.current());
  deleteButton->setPalette(danger);
  buttons->addWidget(deleteButton);
  buttons->addStretch(1);
  auto* up = new QToolButton;
  up->setObjectName(QStringLiteral("moveDestinationUp"));
  Symbols::apply(*up, "arrow.up", tr("Move up"));
  up->setToolButtonStyle(Qt::ToolButtonIconOnly);
  buttons->addWidget(up);
  auto* down = new QToolButton;
  down->setObjectName(QStringLiteral("moveDestinationDown"));
  Symbols::apply(*down, "arrow.down", tr("Move down"));
  down->setToolButtonStyle(Qt::ToolButtonIconOnly);
  buttons->addWidget(down);
  auto* makeDefaultButton = new QPushButton(tr("Make Default"));
  makeDefaultButton->setObjectName(QStringLiteral("makeDefaultDestination"));
  buttons->addWidget(makeDefaultButton);
  auto* buttonRow = new QWidget;
  buttonRow->setLayout(buttons);
  buttons->setContentsMargins(0, 0, 0, 0);
  destinations->addRow(buttonRow);
  caption(destinations, tr("Click a destination to edit it. Menus list them in this order; the default is used by "
                           "the shortcut and a plain click on Send to Agent."));
  connect(duplicateButton, &QPushButton::clicked, this, &SendToAgentSettingsView::duplicate);
  connect(deleteButton, &QPushButton::clicked, this, &SendToAgentSettingsView::remove);
  connect(up, &QToolButton::clicked, this, [this] { move(-1); });
  connect(down, &QToolButton::clicked, this, [this] { move(1); });
  connect(makeDefaultButton, &QPushButton::clicked, this, &SendToAgentSettingsView::makeDefault);
  // Move buttons go off at the ends: with A, B, C and A selected, only down is enabled, and with a
  // single destination neither is. Each condition tests `selected` before reading *selection_, and
  // the emptiness test guards front() and back(), which are undefined on an empty vector.
  follow([this, duplicateButton, deleteButton, up, down, makeDefaultButton](const CapturePreferences& p) {
    const std::vector<AgentDestination>& all = p.agent.destinations;
    bool selected = selection_.has_value();
    duplicateButton->setEnabled(selected);
    deleteButton->setEnabled(selected);
    up->setEnabled(selected && !all.empty() && all.front().id != *selection_);
    down->setEnabled(selected && !all.empty() && all.back().id != *selection_);
    std::optional<AgentDestination> fallback = p.agent.defaultDestination();
    makeDefaultButton->setEnabled(selected && (!fallback || fallback->id != *selection_));
    refreshRows(p);
  });

  editorSection_ = section(QString());
  // One editor serves whichever destination is selected, because both functions look selection_ up
  // at each call. With nothing selected, or an id that no longer matches, a read gives nullopt and
  // a write is dropped.
  editor_ = new DestinationEditor(
      *this, editorSection_,
      {[this]() -> std::optional<AgentDestination> {
         if (!selection_) return std::nullopt;
         auto bound = binding(*selection_);
         return bound ? bound->read() : std::nullopt;
       },
       [this](const AgentDestination& d) {
         if (!selection_) return;
         if (auto bound = binding(*selection_)) bound->write(d);
       }},
      std::move(paths), folders);
  follow([this](const CapturePreferences& p) {
    // A selection alone isn't enough: the id must still be found in the preferences, so the editor
    // also hides when its destination has been removed.
    bool shown = selection_ && p.agent.destination(*selection_);
    editorSection_->parentWidget()->setVisible(shown);
  });

  QFormLayout* restore = section(QString());
  auto* restoreButton = new QPushButton(tr("Restore Default Destinations"));
  restoreButton->setObjectName(QStringLiteral("restoreDestinations"));
  restore->addRow(restoreButton);
  connect(restoreButton, &QPushButton::clicked, this, &SendToAgentSettingsView::restoreDefaults);
}

// The binding keeps the id, not a copy of the destination, so each read reflects the current
// preferences. The id can lose its destination while a caller holds on to the binding, hence the
// second lookup inside read. A write passes `d` on as it is and doesn't use the captured id.
std::optional<DestinationEditor::Binding> SendToAgentSettingsView::binding(const Uuid& id) {
  if (!preferences().agent.destination(id)) return std::nullopt;
  return DestinationEditor::Binding{
      [this, id]() -> std::optional<AgentDestination> {
        if (auto found = preferences().agent.destination(id)) return found;
        // Gone meanwhile: a fresh destination stands in and is never stored.
        return AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard);
      },
      [this](const AgentDestination& d) { editAgent([&](AgentPreferences& a) { a.update(d); }); }};
}

// Changing selection_ alters no preference, so the redraw has to be asked for here.
void SendToAgentSettingsView::select(std::optional<Uuid> id) {
  selection_ = std::move(id);
  redraw();
}

// Narrows a preferences change to its agent part. Callers capture locals by reference and use the
// results right afterwards, so the edit must have run by the time this returns.
void SendToAgentSettingsView::editAgent(const std::function<void(AgentPreferences&)>& edit) {
  change([&](CapturePreferences& p) { edit(p.agent); });
}

// With A selected, a click on A clears the selection and a click on B moves it to B. The id is
// copied into select before the rows are rebuilt.
void SendToAgentSettingsView::clickRow(const Uuid& id) {
  select(selection_ == id ? std::nullopt : std::optional<Uuid>(id));
}

// The edit fills in the new destination's id, and selecting it opens the editor on it.
void SendToAgentSettingsView::add(AgentDestinationKind kind) {
  Uuid id;
  editAgent([&](AgentPreferences& a) { id = a.add(kind); });
  select(id);
}

void SendToAgentSettingsView::duplicate() {
  if (!selection_) return;
  // Stays empty unless the edit yields an id; an empty copy clears the selection.
  std::optional<Uuid> copy;
  editAgent([&](AgentPreferences& a) { copy = a.duplicate(*selection_); });
  select(copy);
}

void SendToAgentSettingsView::remove() {
  if (!selection_) return;
  // During the edit selection_ still names the destination being removed. Lookups by id then find
  // nothing, and the select below clears it, which also disables the buttons.
  Uuid id = *selection_;
  editAgent([&](AgentPreferences& a) { a.remove(id); });
  select(std::nullopt);
}

// An offset of -1 goes towards the front of the list and 1 towards the back. The selection is an
// id, not a position, so it stays with the moved destination and needs no update.
void SendToAgentSettingsView::move(int offset) {
  if (!selection_) return;
  Uuid id = *selection_;
  editAgent([&](AgentPreferences& a) { a.move(id, offset); });
}

void SendToAgentSettingsView::makeDefault() {
  if (!selection_) return;
  Uuid id = *selection_;
  editAgent([&](AgentPreferences& a) { a.makeDefault(id); });
}

void SendToAgentSettingsView::restoreDefaults() {
  // Replaces the whole list, including destinations the user added or edited. The default's id and
  // the selection may refer to replaced entries, so both are cleared afterwards.
  editAgent([](AgentPreferences& a) { a.destinations = AgentDestination::presets(); });
  editAgent([](AgentPreferences& a) { a.defaultDestinationID.reset(); });
  select(std::nullopt);
}

// Rebuilds the list from scratch instead of patching rows; takeAt returns null once the layout is
// empty, which ends the loop.
void SendToAgentSettingsView::refreshRows(const CapturePreferences& p) {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // The clicked row may be the one going: it leaves now, dies later.
      widget->hide();
      // Detached at once, so a search by object name in the pane can't find the old row beside its
      // replacement, which has the same name.
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // takeAt hands the item to the caller. Deleting it frees only the layout's entry, not the
    // widget.
    delete item;
  }
  std::optional<AgentDestination> fallback = p.agent.defaultDestination();
  for (const AgentDestination& destination : p.agent.destinations) {
    bool isDefault = fallback && fallback->id == destination.id;
    QPushButton* row = destinationRow(destination, isDefault, selection_ == destination.id);
    // Copied for the click handler, since `destination` refers into a list that may have changed
    // by the time of the click.
    Uuid id = destination.id;
    connect(row, &QPushButton::clicked, this, [this, id] { clickRow(id); });
    rows_->addWidget(row);
  }
}

}  // namespace pictrove
