/*
 * Builds the settings pane for agents and keeps it in step with the AgentController, which holds
 * the settings, rules and log. The constructor lays out the sections and stores refreshSettings_,
 * a closure over the local widgets that copies the controller's state into them. Edits go the
 * other way: a handler changes a copy of the settings and hands it to the controller, whose
 * signals call the show methods again. Rules and log rows are thrown away and rebuilt on each
 * change. The set-up buttons copy text for the person to paste and describe it in a panel that
 * stays hidden until one of them is used.
 */
#include "App/Agents/AgentSettingsView.h"

#include <functional>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "AgentShared/AgentBundle.h"
#include "App/Agents/AgentController.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Agents/AgentClientName.h"
#include "Core/Agents/AgentInstall.h"
#include "Core/Agents/AgentInstallTarget.h"
#include "Core/Agents/AgentLogOutcome.h"

namespace pictrove {

namespace {

// The length comes from the view, so the text needs no terminating null; the bytes are read as
// UTF-8.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The stored value selected. The file takes any value from 1 to 60, which
// the picker may not offer: such a value is shown among the choices, in its
// order, for as long as it is the one stored.
void showStored(QComboBox& picker, int value, const std::function<QString(int)>& label) {
  // Marks an entry that was added only because it was stored; the value itself sits under the
  // default role, Qt::UserRole.
  constexpr int storedOnly = Qt::UserRole + 1;
  // Drops an added entry once another value is stored. Runs from the end because removing an item
  // shifts the ones after it.
  for (int i = picker.count() - 1; i >= 0; --i)
    if (picker.itemData(i, storedOnly).toBool() && picker.itemData(i).toInt() != value) picker.removeItem(i);
  if (picker.findData(value) < 0) {
    // Finds the first entry that isn't smaller: among 5, 10 and 20, a stored 7 goes in at index 1.
    // This relies on the choices being in ascending order.
    int at = 0;
    while (at < picker.count() && picker.itemData(at).toInt() < value) ++at;
    picker.insertItem(at, label(value), value);
    picker.setItemData(at, true, storedOnly);
  }
  picker.setCurrentIndex(picker.findData(value));
}

// For text that may come from an agent, such as a client's name. By default a QLabel guesses the
// format and would render markup found in it.
QLabel* plain(const QString& s) {
  auto* label = new QLabel(s);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Empties the layout but keeps it, so the caller can fill it again.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Out of the pane at once; deleted once the click that got here is done.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt() hands the item over, so it is deleted here. A nested layout is its own item, so its
    // contents have to be cleared before that delete.
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

// Where the helpers' paths start from. With no bundle around the running program its own directory
// is used, and install() checks whether the server is really there.
std::filesystem::path bundle() {
  if (auto found = AgentBundle::ofApplication("/proc/self/exe")) return *found;
  return QCoreApplication::applicationDirPath().toStdString();
}

void copy(const QString& s) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(s);
}

}  // namespace

// The controller is kept by reference and must outlive the view.
AgentSettingsView::AgentSettingsView(AgentController& agents) : agents_(agents) {
  setObjectName(QStringLiteral("agentSettings"));
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  // This stretch stays the last item and pushes the sections to the top; each group box is
  // inserted just before it.
  column_->addStretch();
  setWidget(content);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);

  // 1: the switch.
  QFormLayout* top = section(QString());
  auto* enabled = new QCheckBox(tr("Let AI agents use Pictrove"));
  enabled->setObjectName(QStringLiteral("agentsEnabled"));
  top->addRow(enabled);
  top->addRow(SettingsForm::captionLabel(
      tr("Agents such as Claude Code, Codex and Cursor can ask for a screenshot, a short clip, your last capture and its "
         "text, or a search of your captures. Pictrove asks you every time, unless you chose Allow Until Quit. Agents "
         "can't click, type or control apps.")));
  // Starts out empty; refreshSettings_ fills the row and shows or hides it.
  QLabel* problem = SettingsForm::captionLabel(QString(), MakerPalette::warning);
  problem->setObjectName(QStringLiteral("agentsProblem"));
  top->addRow(problem);

  // 2: connections.
  auto* connections = new QGroupBox(tr("Connections"));
  auto* connectionsForm = new QFormLayout(connections);
  column_->insertWidget(column_->count() - 1, connections);
  auto* commandLine = new QCheckBox(tr("Command line tool (pictrove)"));
  auto* mcp = new QCheckBox(tr("MCP server"));
  connectionsForm->addRow(commandLine);
  connectionsForm->addRow(mcp);

  // 3: set-up.
  QFormLayout* setUp = section(tr("Set up an agent"));
  auto* installRow = new QWidget;
  installRow->setObjectName(QStringLiteral("installButtons"));
  auto* installLine = new QHBoxLayout(installRow);
  installLine->setContentsMargins(0, 0, 0, 0);
  for (AgentInstallTarget target : allCases<AgentInstallTarget>()) {
    auto* button = new QPushButton(tr("Install for %1").arg(text(title(target))));
    button->setObjectName(QStringLiteral("install.") + text(toString(target)));
    installLine->addWidget(button);
    // The target travels as an int, which install() casts back to the enum.
    connect(button, &QPushButton::clicked, this, [this, target] { install(static_cast<int>(target)); });
  }
  installLine->addStretch();
  setUp->addRow(installRow);
  auto* cliButton = new QPushButton(tr("Set Up the Command Line Tool"));
  cliButton->setObjectName(QStringLiteral("setUpCommandLine"));
  setUp->addRow(cliButton);
  connect(cliButton, &QPushButton::clicked, this, &AgentSettingsView::setUpCommandLine);
  setupPanel_ = new QWidget;
  auto* panel = new QVBoxLayout(setupPanel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(6);
  setupTitle_ = plain(QString());
  QFont bold = setupTitle_->font();
  bold.setBold(true);
  setupTitle_->setFont(bold);
  setupSnippet_ = plain(QString());
  setupSnippet_->setObjectName(QStringLiteral("setupSnippet"));
  // Lets the person select the snippet and copy it again after the clipboard has moved on to
  // something else.
  setupSnippet_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setupSnippet_->setWordWrap(true);
  QFont mono = SettingsForm::captionFont();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  setupSnippet_->setFont(mono);
  setupSnippet_->setMargin(8);
  setupSnippet_->setAutoFillBackground(true);
  QPalette raised = setupSnippet_->palette();
  raised.setColor(QPalette::Window, MakerPalette::raised.current());
  setupSnippet_->setPalette(raised);
  setupNote_ = SettingsForm::captionLabel(QString());
  panel->addWidget(setupTitle_);
  panel->addWidget(setupSnippet_);
  panel->addWidget(setupNote_);
  setUp->addRow(setupPanel_);
  // Hidden until install() or setUpCommandLine() fills setup_ and calls showSetup().
  setupPanel_->hide();
  setUp->addRow(SettingsForm::captionLabel(
      tr("Each button copies what to paste; Pictrove never edits another app's settings. The paths point into this copy "
         "of the app, so set it up again if you move it.")));

  // 4: limits.
  QFormLayout* limits = section(tr("Limits"));
  auto* perMinute = new QComboBox;
  perMinute->setObjectName(QStringLiteral("requestsPerMinute"));
  const auto perMinuteLabel = [](int n) { return QString::number(n); };
  for (int n : AgentSettings::requestsPerMinuteChoices) perMinute->addItem(perMinuteLabel(n), n);
  limits->addRow(tr("Requests per minute, all agents"), perMinute);
  auto* clip = new QComboBox;
  clip->setObjectName(QStringLiteral("longestClip"));
  const auto clipLabel = [](int n) { return tr("%1 seconds").arg(n); };
  for (int n : AgentSettings::longestClipChoices) clip->addItem(clipLabel(n), n);
  limits->addRow(tr("Longest clip"), clip);
  limits->addRow(SettingsForm::captionLabel(
      tr("Screenshots and text for agents hide emails, keys, card numbers and faces unless the agent asks otherwise; "
         "then, and for every clip, Pictrove asks each time. Clips are video only.")));

  // 5: rules.
  QFormLayout* rules = section(tr("Allowed until quit"));
  rules_ = new QWidget;
  new QVBoxLayout(rules_);
  rules_->layout()->setContentsMargins(0, 0, 0, 0);
  rules->addRow(rules_);
  rules->addRow(SettingsForm::captionLabel(
      tr("Each rule is tied to the program that asked, checked by the program file it runs, not the name it gives. "
         "Rules end when Pictrove quits or Agents is turned off.")));

  // 6: the log.
  QFormLayout* requests = section(tr("Agent requests"));
  log_ = new QWidget;
  log_->setObjectName(QStringLiteral("agentLog"));
  new QVBoxLayout(log_);
  log_->layout()->setContentsMargins(0, 0, 0, 0);
  requests->addRow(log_);
  auto* clearLog = new QPushButton(tr("Clear Log"));
  clearLog->setObjectName(QStringLiteral("clearLog"));
  requests->addRow(clearLog);
  connect(clearLog, &QPushButton::clicked, this, [this] { agents_.clearLog(); });

  // Works on a copy of the whole settings, so a change to one field leaves the others as they
  // were. The connections below hold this closure by value, since the local one is gone when the
  // constructor returns.
  auto edit = [this](const std::function<void(AgentSettings&)>& change) {
    AgentSettings next = agents_.settings();
    change(next);
    agents_.setSettings(next);
  };
  connect(enabled, &QCheckBox::toggled, this, [edit](bool on) { edit([on](AgentSettings& s) { s.enabled = on; }); });
  connect(commandLine, &QCheckBox::toggled, this, [edit](bool on) { edit([on](AgentSettings& s) { s.commandLine = on; }); });
  connect(mcp, &QCheckBox::toggled, this, [edit](bool on) { edit([on](AgentSettings& s) { s.mcp = on; }); });
  // activated comes only from the person's own choice, not from setCurrentIndex(), so selecting
  // the stored value in showStored() doesn't write it back. The inner lambda may capture by
  // reference because edit() runs it before returning.
  connect(perMinute, &QComboBox::activated, this,
          [edit, perMinute](int i) { edit([&](AgentSettings& s) { s.requestsPerMinute = perMinute->itemData(i).toInt(); }); });
  connect(clip, &QComboBox::activated, this,
          [edit, clip](int i) { edit([&](AgentSettings& s) { s.longestClip = clip->itemData(i).toInt(); }); });

  // Captures the widget pointers by value; the widgets belong to this view and live as long as it
  // does. It must be assigned before the first showSettings(), which calls it unchecked.
  refreshSettings_ = [=, this] {
    const AgentSettings& s = agents_.settings();
    // Unlike activated, toggled also fires for setChecked(). Without the block, a refresh that
    // changes a box would call setSettings() from inside itself.
    for (QCheckBox* box : {enabled, commandLine, mcp}) box->blockSignals(true);
    enabled->setChecked(s.enabled);
    commandLine->setChecked(s.commandLine);
    mcp->setChecked(s.mcp);
    for (QCheckBox* box : {enabled, commandLine, mcp}) box->blockSignals(false);
    // Turning agents off greys out the boxes below but leaves their ticks, so the earlier choice
    // is still there when agents are turned on again.
    connections->setEnabled(s.enabled);
    // Each set-up button needs both the main switch and its own connection: with agents on and the
    // MCP server off, only the command line button works.
    installRow->setEnabled(s.enabled && s.mcp);
    cliButton->setEnabled(s.enabled && s.commandLine);
    QSignalBlocker a(perMinute), b(clip);
    showStored(*perMinute, s.requestsPerMinute, perMinuteLabel);
    showStored(*clip, s.longestClip, clipLabel);
    // A problem left over while agents are off isn't shown. Hiding the whole row also keeps the
    // form from leaving a gap for it.
    bool showProblem = s.enabled && agents_.serverProblem().has_value();
    problem->setText(showProblem ? QString::fromStdString(*agents_.serverProblem()) : QString());
    top->setRowVisible(problem, showProblem);
    clearLog->setEnabled(!agents_.log().entries.empty());
  };
  showSettings();
  showRules();
  showLog();
  connect(&agents_, &AgentController::settingsChanged, this, &AgentSettingsView::showSettings);
  connect(&agents_, &AgentController::serverProblemChanged, this, &AgentSettingsView::showSettings);
  connect(&agents_, &AgentController::rulesChanged, this, &AgentSettingsView::showRules);
  // The log decides whether Clear Log is enabled, and that is set in refreshSettings_, so both
  // have to run.
  connect(&agents_, &AgentController::logChanged, this, [this] {
    showLog();
    showSettings();
  });
}

QFormLayout* AgentSettingsView::section(const QString& header) {
  auto* box = new QGroupBox(header);
  auto* form = new QFormLayout(box);
  // Index count() - 1 is the stretch's place. The first box finds one item and goes in at 0, the
  // second finds two and goes in at 1, so the sections appear in the order of the calls.
  column_->insertWidget(column_->count() - 1, box);
  return form;
}

void AgentSettingsView::showSettings() { refreshSettings_(); }

void AgentSettingsView::showSetup() {
  // The panel shows only the latest set-up; using another button replaces its title, snippet and
  // note.
  setupPanel_->setVisible(setup_.has_value());
  if (!setup_) return;
  setupTitle_->setText(setup_->title);
  setupSnippet_->setText(setup_->snippet);
  setupNote_->setText(setup_->note);
}

void AgentSettingsView::install(int index) {
  auto target = static_cast<AgentInstallTarget>(index);
  AgentInstall::Helpers helpers = AgentInstall::helpers(bundle());
  QString snippet = QString::fromStdString(AgentInstall::snippet(target, helpers.mcp));
  // Copied before Cursor is asked to open, so the fallback note below can say that the JSON is
  // already on the clipboard.
  copy(snippet);
  // Looked up by its English text at run time; tr() gives that text back where there is no
  // translation.
  QString note = tr(std::string(AgentInstall::instructions(target)).c_str());
  if (target == AgentInstallTarget::cursor)
    if (auto link = AgentInstall::cursorInstallURL(helpers.mcp))
      if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(*link))))
        note = tr("Cursor didn't open. The JSON is copied; add it to ~/.cursor/mcp.json.");
  // Checked last, so that the warning goes in front of whichever note was chosen above. The
  // snippet is still shown and stays on the clipboard.
  QFileInfo server(QString::fromStdString(helpers.mcp.string()));
  if (!server.isFile() || !server.isExecutable())
    note = tr("This build has no MCP server inside it, so the snippet won't work yet. ") + note;
  setup_ = Setup{tr("Install for %1").arg(text(title(target))), snippet, note};
  showSetup();
}

void AgentSettingsView::setUpCommandLine() {
  AgentInstall::Helpers helpers = AgentInstall::helpers(bundle());
  QString link = QString::fromStdString(AgentInstall::commandLineLink(helpers.cli, "/usr/local/bin"));
  // Both ways are shown with a blank line between them, but only the link command is copied: the
  // second line is an alternative to it, not a next step.
  QString shown = link + QStringLiteral("\n\n") + QString::fromStdString(AgentInstall::pathHint(helpers.cli));
  copy(link);
  setup_ = Setup{tr("Command line tool"), shown,
                 tr("The first line is copied: paste it in a terminal to add pictrove to /usr/local/bin (it asks for "
                    "your password). Or add the second line to ~/.bashrc instead. Then run pictrove --help.")};
  showSetup();
}

void AgentSettingsView::showRules() {
  clearLayout(rules_->layout());
  if (agents_.rules().empty()) {
    QLabel* none = SettingsForm::captionLabel(tr("None. Choose Allow Until Quit when an agent asks."));
    // Replaces the caption's font with the default one, so the line reads as the list's content
    // and not as a footnote.
    none->setFont(QFont());
    rules_->layout()->addWidget(none);
    return;
  }
  for (const AgentRule& rule : agents_.rules()) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plain(QString::fromStdString(rule.title())), 1);
    auto* remove = new QPushButton(tr("Remove"));
    line->addWidget(remove);
    // The rule is captured by value, because the controller's list may have changed by the time of
    // the click. Removing it brings rulesChanged back here, and the row with this button is
    // rebuilt away.
    connect(remove, &QPushButton::clicked, this, [this, rule] { agents_.removeRule(rule); });
    rules_->layout()->addWidget(row);
  }
}

void AgentSettingsView::showLog() {
  clearLayout(log_->layout());
  const auto& entries = agents_.log().entries;
  if (entries.empty()) {
    QLabel* none = SettingsForm::captionLabel(tr("No agent requests yet."));
    none->setFont(QFont());
    log_->layout()->addWidget(none);
    return;
  }
  // Only the first shownEntries are drawn, in the log's own order; with fewer entries than that,
  // all of them are. The rest stay in the log.
  std::size_t shown = std::min(entries.size(), shownEntries);
  for (std::size_t i = 0; i < shown; ++i) {
    const AgentLogEntry& entry = entries[i];
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("agentLogRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(2);
    auto* head = new QHBoxLayout;
    QLabel* client = plain(QString::fromStdString(AgentClientName::displayName(entry.client)));
    QFont bold = client->font();
    bold.setBold(true);
    client->setFont(bold);
    head->addWidget(client);
    head->addWidget(plain(QString::fromStdString(entry.action)));
    head->addStretch();
    // Done is the one outcome in the accent colour; any other gets the warning colour.
    head->addWidget(SettingsForm::captionLabel(tr(std::string(title(entry.outcome)).c_str()),
                                               entry.outcome == AgentLogOutcome::done ? MakerPalette::accent
                                                                                      : MakerPalette::warning));
    // Seconds with a fraction become whole milliseconds, the remainder cut off: 1.2345 gives 1234.
    // The date is shown in local time and the person's short format.
    QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(entry.date.secondsSince1970 * 1000));
    head->addWidget(SettingsForm::captionLabel(QLocale().toString(when, QLocale::ShortFormat)));
    // The labels added to this line had no parent until now; attaching it to the row's layout
    // makes them children of the row.
    column->addLayout(head);
    QLabel* target = SettingsForm::captionLabel(QString::fromStdString(entry.target), MakerPalette::body);
    target->setWordWrap(false);
    // The tooltip takes the full text first, because the next line replaces the label's text with
    // one shortened in the middle to fit 560 pixels.
    target->setToolTip(target->text());
    target->setText(target->fontMetrics().elidedText(target->text(), Qt::ElideMiddle, 560));
    column->addWidget(target);
    auto* foot = new QHBoxLayout;
    if (entry.file) {
      QString path = QString::fromStdString(*entry.file);
      auto* file = new QPushButton(QFileInfo(path).fileName());
      file->setFlat(true);
      file->setFont(SettingsForm::captionFont());
      connect(file, &QPushButton::clicked, this, [path] {
        // Opens the folder and not the file: the button for /tmp/a/shot.png reads shot.png and
        // opens /tmp/a.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
      });
      foot->addWidget(file);
    }
    foot->addStretch();
    foot->addWidget(entry.redacted ? SettingsForm::captionLabel(tr("Redacted"))
                                   : SettingsForm::captionLabel(tr("Not redacted"), MakerPalette::warning));
    column->addLayout(foot);
    log_->layout()->addWidget(row);
  }
}

}  // namespace pictrove
