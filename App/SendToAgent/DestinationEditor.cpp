/*
 * Fills a form section with the rows for one destination and keeps them in step with the stored
 * settings. Each user change goes through edit(), which reads the stored destination, alters one
 * field and writes the whole back; refresh() runs the other way, from the store into the widgets.
 * The widgets hold no state of their own that counts, so the binding is asked again every time.
 * Because some widgets also signal when code sets them, refresh() blocks their signals, or showing
 * a value would write it back. The kind decides which rows are visible, while hidden rows are
 * still filled.
 */
#include "App/SendToAgent/DestinationEditor.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>

#include "App/Settings/FolderQuestion.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/Symbols.h"
#include "Core/Base/FilePath.h"
#include "Core/SendToAgent/CommandTemplate.h"
#include "Core/SendToAgent/CommandValues.h"

namespace pictrove {

namespace {

// Passes the size along because a string_view needn't end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Between `least` and `most` lines tall, as many as the text has.
void fitLines(QPlainTextEdit* edit, int least, int most) {
  // Counts lines as wrapped, not paragraphs: with limits 2 and 4, two paragraphs of which one
  // wraps onto two lines give 3, and an empty text, which still has one block, gives 1 and is
  // raised to 2. A block not laid out yet reports no lines, so each counts as at least one.
  int lines = 0;
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
    lines += std::max(1, block.layout() != nullptr ? block.layout()->lineCount() : 1);
  lines = std::clamp(lines, least, most);
  QFontMetrics metrics(edit->font());
  // A fixed height covers the whole widget, so the document's margin and the frame are added
  // twice, for top and bottom; without them the last line would be partly cut off and the text
  // would scroll.
  int margins = static_cast<int>(edit->document()->documentMargin() * 2) + edit->frameWidth() * 2 +
                edit->contentsMargins().top() + edit->contentsMargins().bottom();
  edit->setFixedHeight(metrics.lineSpacing() * lines + margins);
}

// Puts stored text into an edit without setting off its textChanged handler. Equal text is left
// alone, since setPlainText moves the cursor to the start and drops the undo history, which would
// disturb someone in the middle of typing.
void setText(QPlainTextEdit* edit, const std::string& text) {
  QString wanted = QString::fromStdString(text);
  if (edit->toPlainText() == wanted) return;
  QSignalBlocker block(edit);
  edit->setPlainText(wanted);
}

// Terminal kinds open in: iTerm has no build here, so it isn't offered.
constexpr std::array offeredTerminals{TerminalApp::terminal};

}  // namespace

// Builds all rows once, whatever the kind; refresh() later only fills, shows and hides them. The
// form is the parent and so deletes this object, and `form` and `folders` are kept as references,
// so both must stay alive as long as it does.
DestinationEditor::DestinationEditor(SettingsForm& form, QFormLayout* section, Binding binding, AppPaths paths,
                                     FolderChooser& folders)
    : QObject(&form),
      form_(form),
      section_(section),
      binding_(std::move(binding)),
      paths_(std::move(paths)),
      folders_(folders) {
  // Null when the section doesn't sit directly in a group box; the title is then simply not set.
  box_ = qobject_cast<QGroupBox*>(section->parentWidget());
  if (box_ != nullptr) box_->setObjectName(QStringLiteral("destinationEditor"));

  name_ = new QLineEdit;
  name_->setObjectName(QStringLiteral("destinationName"));
  section->addRow(tr("Name"), name_);
  // textEdited comes only from the user's typing, not from setText, so filling the field in
  // refresh() can't write back.
  connect(name_, &QLineEdit::textEdited, this,
          [this](const QString& text) { edit([&](AgentDestination& d) { d.name = text.toStdString(); }); });

  kind_ = new QComboBox;
  kind_->setObjectName(QStringLiteral("destinationKind"));
  // Items are added in the order of allCases, and the handler below turns an index back into a
  // kind by that same order. Sorting or leaving out an item here would store the wrong kind.
  for (AgentDestinationKind kind : allCases<AgentDestinationKind>()) kind_->addItem(tr(std::string(title(kind)).c_str()));
  section->addRow(tr("Type"), kind_);
  connect(kind_, &QComboBox::activated, this, [this](int index) {
    auto kinds = allCases<AgentDestinationKind>();
    if (index < 0 || index >= static_cast<int>(kinds.size())) return;
    edit([&](AgentDestination& d) { d.kind = kinds[static_cast<std::size_t>(index)]; });
  });

  prompt_ = new QPlainTextEdit;
  prompt_->setObjectName(QStringLiteral("destinationPrompt"));
  prompt_->setTabChangesFocus(true);
  section->addRow(tr("Prompt"), prompt_);
  // textChanged also fires when code sets the text, which is why refresh() goes through setText()
  // with signals blocked. The height is fitted here for typing and again in refresh() for text
  // that came from the store.
  connect(prompt_, &QPlainTextEdit::textChanged, this, [this] {
    fitLines(prompt_, 2, 4);
    std::string text = prompt_->toPlainText().toStdString();
    edit([&](AgentDestination& d) { d.prompt = text; });
  });
  form.caption(section, tr("What you ask the agent, at the top of the prompt."));

  // The label is kept because refresh() needs it to find the row it shows or hides.
  clipboardNote_ = form.caption(
      section, tr("Copies the prompt with the context and the screenshot. Paste them into a chat or an agent."));

  folderRow_ = new QWidget;
  auto* folderLine = new QHBoxLayout(folderRow_);
  folderLine->setContentsMargins(0, 0, 0, 0);
  folder_ = new QLabel;
  folder_->setObjectName(QStringLiteral("destinationFolder"));
  folder_->setTextFormat(Qt::PlainText);
  folder_->setMinimumWidth(40);
  // With the Ignored policy the label's text doesn't count towards its wanted width, so a long
  // path can't widen the form; the whole path is in the tooltip.
  folder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  folderLine->addWidget(folder_, 1);
  auto* choose = new QPushButton(tr("Choose\u2026"));
  choose->setObjectName(QStringLiteral("chooseDestinationFolder"));
  folderLine->addWidget(choose);
  useCaptureFolder_ = new QPushButton(tr("Use Capture Folder"));
  useCaptureFolder_->setObjectName(QStringLiteral("useCaptureFolder"));
  folderLine->addWidget(useCaptureFolder_);
  section->addRow(tr("Folder"), folderRow_);
  connect(choose, &QPushButton::clicked, this, &DestinationEditor::chooseFolder);
  // Clearing the path, rather than storing the present capture folder, lets the destination follow
  // that folder when it changes later.
  connect(useCaptureFolder_, &QPushButton::clicked, this,
          [this] { edit([](AgentDestination& d) { d.folderPath.reset(); }); });
  markdownNote_ =
      form.caption(section, tr("Writes the screenshot and a Markdown file that shows it, with the context below."));

  command_ = new QPlainTextEdit;
  command_->setObjectName(QStringLiteral("destinationCommand"));
  command_->setTabChangesFocus(true);
  command_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  section->addRow(tr("Command"), command_);
  connect(command_, &QPlainTextEdit::textChanged, this, [this] {
    fitLines(command_, 2, 5);
    std::string text = command_->toPlainText().toStdString();
    edit([&](AgentDestination& d) { d.command = text; });
  });
  unknown_ = SettingsForm::captionLabel(QString(), MakerPalette::warning);
  unknown_->setObjectName(QStringLiteral("unknownPlaceholders"));
  unknown_->setText(QString());
  section->addRow(unknown_);
  refusal_ = SettingsForm::captionLabel(QString(), MakerPalette::warning);
  refusal_->setObjectName(QStringLiteral("commandRefusal"));
  refusal_->setWordWrap(true);
  section->addRow(refusal_);
  help_ = form.caption(section, placeholderHelp());
  help_->setObjectName(QStringLiteral("placeholderHelp"));
  help_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  background_ = new QCheckBox(tr("Run without a terminal window"));
  background_->setObjectName(QStringLiteral("runsInBackground"));
  section->addRow(background_);
  // toggled fires for setChecked too, so refresh() has to block this box while it sets it.
  connect(background_, &QCheckBox::toggled, this,
          [this](bool on) { edit([&](AgentDestination& d) { d.runsInBackground = on; }); });

  terminal_ = new QComboBox;
  terminal_->setObjectName(QStringLiteral("destinationTerminal"));
  for (TerminalApp app : offeredTerminals) terminal_->addItem(tr(std::string(title(app)).c_str()));
  section->addRow(tr("Open in"), terminal_);
  connect(terminal_, &QComboBox::activated, this, [this](int index) {
    // The index counts within offeredTerminals, not within all TerminalApp values; the check keeps
    // an index of -1, meaning no choice, from reaching the array.
    if (index < 0 || index >= static_cast<int>(offeredTerminals.size())) return;
    edit([&](AgentDestination& d) { d.terminal = offeredTerminals[static_cast<std::size_t>(index)]; });
  });
  terminalNote_ = form.caption(section, QString());
  terminalNote_->setObjectName(QStringLiteral("terminalNote"));

  // Comes last because refresh() touches every widget made above.
  form.follow([this](const CapturePreferences& p) { refresh(p); });
}

// Static and given all it needs, so the text can be worked out without an editor. With home
// "/home/me", a set path "/home/me/Shots" gives "~/Shots"; with no path and a capture folder
// "/home/me/Pictures" the result is "~/Pictures (capture folder)".
QString DestinationEditor::folderText(const std::optional<std::string>& folderPath,
                                      const CapturePreferences& preferences, const std::string& home,
                                      const SaveFolders& saveFolders) {
  std::string path = folderPath ? *folderPath : preferences.saveFolder(saveFolders).string();
  QString shown = QString::fromStdString(FilePath::abbreviatingHome(path, home));
  if (folderPath) return shown;
  return tr("%1 (capture folder)").arg(shown);
}

QString DestinationEditor::unknownText(const std::string& command) {
  std::vector<std::string> names = CommandTemplate::unknownPlaceholders(command);
  if (names.empty()) return {};
  QStringList braced;
  for (const std::string& name : names) braced << QStringLiteral("{") + QString::fromStdString(name) + QStringLiteral("}");
  return tr("Unknown: %1").arg(braced.join(QStringLiteral(", ")));
}

QString DestinationEditor::refusalText(const std::string& command) {
  // Whether a command is refused depends on where its placeholders stand;
  // only a value that begins with "-" can add a refusal when it runs.
  std::optional<ShellRefusal> refusal = CommandTemplate::check(command);
  return refusal ? QString::fromStdString(refusal->message()) : QString();
}

// Built from the same table that names the placeholders, so an entry added there appears in the
// help without a change here.
QString DestinationEditor::placeholderHelp() {
  QStringList entries;
  for (const auto& [name, meaning] : CommandValues::placeholders)
    entries << QStringLiteral("{") + qs(name) + QStringLiteral("} ") + qs(meaning);
  return tr("Placeholders: %1. Each is quoted for the shell. It runs in the repository folder (or the pack's folder).")
      .arg(entries.join(QStringLiteral(", ")));
}

// The question opens at the destination's own folder, or at the capture folder when it has none.
// Only the id is kept for the answer, as the destination may be edited or another one selected
// before it comes.
void DestinationEditor::chooseFolder() {
  std::optional<AgentDestination> current = binding_.read();
  if (!current) return;
  std::filesystem::path start =
      current->folderPath ? std::filesystem::path(*current->folderPath)
                          : form_.preferences().saveFolder(paths_.saveFolders);
  // The answer goes to the destination selected then, if it is still there.
  askForFolder(folders_, form_, {tr("Folder"), tr("Use This Folder"), start},
               [this, id = current->id](const std::filesystem::path& folder) {
                 // Read again because edit() changes whatever is selected at that moment; without
                 // comparing ids, a folder picked for one destination could land in another.
                 std::optional<AgentDestination> now = binding_.read();
                 if (!now || now->id != id) return;
                 edit([&](AgentDestination& d) { d.folderPath = folder.string(); });
               });
}

// Reads just before writing, so a change to one field carries along the newest values of the
// others. `change` isn't called when no destination is selected, and nothing is written.
void DestinationEditor::edit(const std::function<void(AgentDestination&)>& change) {
  std::optional<AgentDestination> current = binding_.read();
  if (!current) return;
  change(*current);
  binding_.write(*current);
}

// Shows the stored destination in all rows. When there is none it returns at once and the widgets
// keep what they last showed; edits made then are dropped by edit().
void DestinationEditor::refresh(const CapturePreferences& p) {
  std::optional<AgentDestination> shown = binding_.read();
  if (!shown) return;
  const AgentDestination& d = *shown;
  if (box_ != nullptr) box_->setTitle(tr("Edit %1").arg(QString::fromStdString(d.name)));
  // Set only when different, since setText would throw the cursor to the end during typing in the
  // middle of a name.
  if (name_->text() != QString::fromStdString(d.name)) {
    QSignalBlocker block(name_);
    name_->setText(QString::fromStdString(d.name));
  }
  {
    QSignalBlocker block(kind_);
    auto kinds = allCases<AgentDestinationKind>();
    kind_->setCurrentIndex(static_cast<int>(std::find(kinds.begin(), kinds.end(), d.kind) - kinds.begin()));
  }
  setText(prompt_, d.prompt);
  // Called here as well because setText() blocks the signal whose handler would otherwise fit the
  // height.
  fitLines(prompt_, 2, 4);
  setText(command_, d.command);
  fitLines(command_, 2, 5);
  {
    // Without the block, setChecked would fire toggled and store the destination again from inside
    // a refresh.
    QSignalBlocker block(background_);
    background_->setChecked(d.runsInBackground);
  }
  {
    QSignalBlocker block(terminal_);
    auto it = std::find(offeredTerminals.begin(), offeredTerminals.end(), d.terminal);
    // A stored terminal that isn't offered leaves the box empty instead of showing a wrong one.
    // The stored value stays until the user picks an entry.
    terminal_->setCurrentIndex(it == offeredTerminals.end() ? -1 : static_cast<int>(it - offeredTerminals.begin()));
  }

  std::string home = paths_.home.string();
  QString folder = folderText(d.folderPath, p, home, paths_.saveFolders);
  folder_->setText(folder);
  folder_->setToolTip(folder);
  // Offered only while there is an own folder to give up.
  useCaptureFolder_->setVisible(d.folderPath.has_value());
  QString unknown = unknownText(d.command);
  unknown_->setText(unknown.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + unknown);
  // The property holds the plain sentence without the warning sign, and is empty when there is
  // nothing to warn of.
  unknown_->setProperty("warning", unknown);
  QString refusal = refusalText(d.command);
  refusal_->setText(refusal.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + refusal);
  refusal_->setProperty("warning", refusal);

  // Named after the stored terminal, not the box's selection, so the note is right even when that
  // terminal isn't in the list.
  QString terminalTitle = tr(std::string(title(d.terminal)).c_str());
  QString agent = qs(agentProgram(d.kind));
  terminalNote_->setText(tr("Opens a new %1 window in the repository (or the pack's folder) and starts %2 with the "
                            "prompt, the screenshot and the context file.")
                             .arg(terminalTitle, agent));

  // Rows are hidden through the layout, which takes the label in front along with the field. The
  // two warnings also need a text, so that no blank row is left under the command.
  bool custom = d.kind == AgentDestinationKind::customCommand;
  section_->setRowVisible(clipboardNote_, d.kind == AgentDestinationKind::clipboard);
  section_->setRowVisible(folderRow_, d.kind == AgentDestinationKind::markdownFile);
  section_->setRowVisible(markdownNote_, d.kind == AgentDestinationKind::markdownFile);
  section_->setRowVisible(command_, custom);
  section_->setRowVisible(unknown_, custom && !unknown.isEmpty());
  section_->setRowVisible(refusal_, custom && !refusal.isEmpty());
  section_->setRowVisible(help_, custom);
  section_->setRowVisible(background_, custom);
  // A custom command opens a terminal unless it runs in the background: with runsInBackground off
  // this row shows, and ticking the box hides it.
  section_->setRowVisible(terminal_, opensTerminal(d.kind) || (custom && !d.runsInBackground));
  section_->setRowVisible(terminalNote_, opensTerminal(d.kind));
}

}  // namespace pictrove
