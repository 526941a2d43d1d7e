/*
 * Builds the tab that turns catalogue actions on or off and records their own shortcuts. The
 * constructor lays out one row per action and registers drawing callbacks with follow(), which
 * read the preferences plus recording_ and message_; those two aren't preferences, so whatever
 * changes them calls redraw(). Button and checkbox clicks write through change(), or start a
 * recording, during which recorder_ feeds key presses to handle(). A press then ends the
 * recording, clears or stores a shortcut, or leaves a message and waits for another press.
 */
#include "App/Settings/ActionSettingsView.h"

#include <utility>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

#include "App/Capture/HotkeyCenter.h"
#include "App/Settings/RecordedKey.h"
#include "App/Shell/Symbols.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionHotkeyRules.h"
#include "Core/Hotkeys/ShortcutLabel.h"

namespace pictrove {

namespace {

// These are compared with the result of RecordedKey::keyCode in handle(), so they have to stay in
// that function's numbering, not Qt's key values.
constexpr std::uint32_t escapeCode = 53;
constexpr std::uint32_t backspaceCode = 51;
constexpr std::uint32_t forwardDeleteCode = 117;

}  // namespace

ActionSettingsView::ActionSettingsView(AppState& state, DesktopBackend& desktop, HotkeyCenter& hotkeys,
                                       HotkeyBackend& backend, std::function<void(SettingsTab)> showSettings)
    : SettingsForm(state, desktop),
      hotkeys_(hotkeys),
      backend_(backend),
      showSettings_(std::move(showSettings)),
      recorder_(*this, hotkeys) {
  setObjectName(QStringLiteral("actionSettings"));
  QFormLayout* intro = section(QString());
  Hotkey palette = ActionHotkeyRules::paletteKey();
  caption(intro,
          tr("Turning an action off removes it from the command palette, the tray menu, Quick Access and the "
             "editor's Send to Agent and AI buttons, and turns off its shortcut."),
          MakerPalette::body);
  caption(intro, tr("Open the command palette with %1 while the pointer is over a Quick Access card, with %2 in "
                    "the editor, or from the tray menu.")
                     .arg(QString::fromStdString(palette.display()), QString::fromStdString(palette.inAppDisplay())));
  QLabel* message = caption(intro, QString(), MakerPalette::danger);
  message->setObjectName(QStringLiteral("actionMessage"));
  QFont font = message->font();
  // QFont() is the application's default font, so the message gets normal text size whatever size
  // caption() gave its label.
  font.setPointSizeF(QFont().pointSizeF());
  message->setFont(font);
  // The argument goes unused because message_ lives in the view. With no message the whole row is
  // hidden, so it leaves no empty line under the introduction.
  follow([this, intro, message](const CapturePreferences&) {
    message->setText(message_.value_or(QString()));
    intro->setRowVisible(message, message_.has_value());
  });

  for (ActionGroup group : allCases<ActionGroup>()) {
    QFormLayout* rows = section(tr(std::string(title(group)).c_str()));
    // The whole catalogue is walked once per group, so rows keep catalogue order inside their
    // group and a group without actions still gets its heading.
    for (const AppAction& action : ActionCatalog::all())
      if (action.group == group) addRow(rows, action);
  }

  QFormLayout* restore = section(QString());
  auto* defaults = new QPushButton(tr("Restore Defaults"));
  defaults->setObjectName(QStringLiteral("restoreActionDefaults"));
  restore->addRow(defaults);
  connect(defaults, &QPushButton::clicked, this, [this] {
    // Recording ends before the shortcuts are replaced, so no row is left waiting for keys that
    // would overwrite a restored default.
    stopRecording();
    message_.reset();
    // Only the action preferences are replaced. The global shortcuts in p.hotkeys are handed to
    // dropHotkeys before the assignment, so the fresh set takes them into account.
    change([](CapturePreferences& p) {
      ActionPreferences fresh;
      fresh.dropHotkeys(p.hotkeys);
      p.actions = fresh;
    });
    redraw();
  });
}

ActionSettingsView::~ActionSettingsView() = default;

// Null when no row was built for the id. Rows showing a global shortcut have a button here too,
// though theirs opens the Shortcuts tab.
QPushButton* ActionSettingsView::shortcutButton(const ActionID& id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

QCheckBox* ActionSettingsView::switchOf(const ActionID& id) const {
  auto it = switches_.find(id);
  return it == switches_.end() ? nullptr : it->second;
}

// Unlisted actions are answered first, whatever their surfaces. "Everywhere" needs the full number
// of surfaces, notchTray included: an action on all but notchTray gets the other titles joined
// with commas, and one on notchTray alone gets an empty string.
QString ActionSettingsView::places(const AppAction& action) {
  if (!action.listed) return tr("Tray menu and its shortcut");
  if (action.surfaces.size() == allCases<ActionSurface>().size()) return tr("Everywhere");
  QStringList titles;
  for (ActionSurface surface : allCases<ActionSurface>())
    // This computer's displays have no notch to show actions on.
    if (action.surfaces.count(surface) && surface != ActionSurface::notchTray)
      titles << tr(std::string(title(surface)).c_str());
  return titles.join(QStringLiteral(", "));
}

// A failed registration comes before the rule check and is looked up for every action, also one
// that takes no shortcut of its own. After that only a shortcut stored under the action's id is
// checked, and just the first issue is returned, as the row has one line for it.
std::optional<QString> ActionSettingsView::problem(const AppAction& action) const {
  const auto& failures = hotkeys_.commandFailures();
  if (auto it = failures.find(action.id); it != failures.end()) return QString::fromStdString(it->second);
  const CapturePreferences& p = preferences();
  if (!action.takesHotkey()) return std::nullopt;
  auto own = p.actions.hotkeys.find(action.id);
  if (own == p.actions.hotkeys.end()) return std::nullopt;
  auto issues = ActionHotkeyRules::issues(own->second, action.id, p.hotkeys, p.actions.hotkeys);
  if (issues.empty()) return std::nullopt;
  return QString::fromStdString(issues.front().message());
}

// Creates the widgets once and records the button and checkbox under the action's id. Text,
// checked state and enabling are left to the follow() callback at the end, so a later change of
// preferences needs no rebuild.
void ActionSettingsView::addRow(QFormLayout* section, const AppAction& action) {
  const ActionID id = action.id;
  QString name = tr(action.title.c_str());
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("action.") + QString::fromStdString(id.rawValue));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  auto* symbol = new QLabel;
  symbol->setFixedWidth(20);
  symbol->setPixmap(Symbols::icon(action.symbol, MakerPalette::accent.current()).pixmap(16, 16));
  line->addWidget(symbol, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new QLabel(name));
  QLabel* where = captionLabel(places(action));
  where->setObjectName(QStringLiteral("places"));
  texts->addWidget(where);
  QLabel* trouble = captionLabel(QString(), MakerPalette::warning);
  trouble->setObjectName(QStringLiteral("problem"));
  texts->addWidget(trouble);
  line->addLayout(texts, 1);

  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("shortcut.") + QString::fromStdString(id.rawValue));
  button->setMinimumWidth(76);
  buttons_[id] = button;
  QToolButton* clear = nullptr;
  if (action.shortcut) {
    // Global shortcuts are edited in the Shortcuts tab only.
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tr("Set in Shortcuts"));
    connect(button, &QPushButton::clicked, this, [this] { showSettings_(SettingsTab::shortcuts); });
    line->addWidget(button);
  } else {
    button->setAccessibleName(tr("Shortcut for %1").arg(name));
    // The same button starts and cancels: a click on the row being recorded stops it, while a
    // click on another row moves the recording there. The id is captured by value because the
    // lambda outlives this call.
    connect(button, &QPushButton::clicked, this, [this, id] {
      if (recording_ == id) stopRecording();
      else startRecording(id);
    });
    line->addWidget(button);
    clear = new QToolButton;
    clear->setObjectName(QStringLiteral("clear.") + QString::fromStdString(id.rawValue));
    Symbols::apply(*clear, "xmark.circle", tr("Clear"));
    clear->setAccessibleName(tr("Clear the shortcut for %1").arg(name));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this,
            [this, id] { change([&](CapturePreferences& p) { p.actions.hotkeys.erase(id); }); });
    line->addWidget(clear);
  }

  // An action that can't be turned off keeps a visible but disabled checkbox, and the tooltip
  // gives the reason.
  auto* on = new QCheckBox;
  on->setAccessibleName(name);
  on->setToolTip(action.canTurnOff ? tr("Turn %1 on or off").arg(name) : tr("Always on"));
  on->setEnabled(action.canTurnOff);
  switches_[id] = on;
  line->addWidget(on);
  connect(on, &QCheckBox::toggled, this,
          [this, id](bool checked) { change([&](CapturePreferences& p) { p.actions.set(id, checked); }); });
  section->addRow(row);

  // The callback runs long after addRow returns, so it holds its own copy of the action instead of
  // the reference parameter.
  AppAction row_ = action;
  follow([this, row_, button, clear, on, trouble](const CapturePreferences& p) {
    const ActionID& id = row_.id;
    bool isOn = p.actions.isOn(id);
    {
      // Without the blocker, setChecked would emit toggled and write the value back to the
      // preferences in the middle of drawing them.
      QSignalBlocker block(on);
      on->setChecked(isOn);
    }
    std::optional<Hotkey> shown;
    // An action tied to a global shortcut shows the one in p.hotkeys; the others show their own
    // from p.actions.hotkeys. A missing entry leaves this empty and the button reads "None".
    if (row_.shortcut) {
      if (auto it = p.hotkeys.find(*row_.shortcut); it != p.hotkeys.end()) shown = it->second;
    } else if (auto it = p.actions.hotkeys.find(id); it != p.actions.hotkeys.end()) {
      shown = it->second;
    }
    // Recording wins over the stored shortcut, which stays in the preferences until a new one is
    // accepted.
    if (recording_ == id) button->setText(tr("Press keys\u2026"));
    else if (shown) button->setText(QString::fromStdString(shown->display()));
    else button->setText(tr("None", "No keyboard shortcut"));
    button->setEnabled(isOn);
    // clear is null on rows whose shortcut is global. Elsewhere it needs both an action that is on
    // and a shortcut to remove.
    if (clear != nullptr) clear->setEnabled(isOn && p.actions.hotkeys.count(id) > 0);
    std::optional<QString> why = problem(row_);
    trouble->setText(why.value_or(QString()));
    trouble->setVisible(why.has_value());
  });
}

// Any recording in progress is stopped first. recording_ must be set after that call, since
// stopRecording() resets it, and the old message goes so that it isn't read as being about this
// row.
void ActionSettingsView::startRecording(const ActionID& id) {
  stopRecording();
  recording_ = id;
  message_.reset();
  recorder_.start([this](const QKeyEvent& event) { handle(event); }, [this] { stopRecording(); });
  redraw();
}

// Also called when nothing is recording, by startRecording() and Restore Defaults. It leaves
// message_ alone.
void ActionSettingsView::stopRecording() {
  recorder_.stop();
  recording_.reset();
  redraw();
}

void ActionSettingsView::setMessage(std::optional<QString> message) {
  message_ = std::move(message);
  redraw();
}

// Refused combinations keep the recording going; an accepted one, a bare Escape and a bare Delete
// or Backspace end it. With a modifier held, those three keys are treated as ordinary candidates.
void ActionSettingsView::handle(const QKeyEvent& event) {
  if (!recording_) return;
  // A copy, because stopRecording() empties recording_ while the id is still in use here.
  const ActionID id = *recording_;
  std::optional<std::uint32_t> code = RecordedKey::keyCode(event, backend_);
  if (!code) return;  // a modifier alone is no shortcut yet
  HotkeyModifiers modifiers = RecordedKey::modifiers(event.modifiers());
  if (modifiers.isEmpty() && *code == escapeCode) return stopRecording();
  if (modifiers.isEmpty() && (*code == backspaceCode || *code == forwardDeleteCode)) {
    change([&](CapturePreferences& p) { p.actions.hotkeys.erase(id); });
    return stopRecording();
  }
  Hotkey candidate{*code, modifiers};
  const CapturePreferences& p = preferences();
  // Checked against the global shortcuts and those of the other actions before anything is stored.
  // The action's own id goes along so the rules know whose shortcut this is.
  auto issues = ActionHotkeyRules::issues(candidate, id, p.hotkeys, p.actions.hotkeys);
  if (!issues.empty()) {
    setMessage(QString::fromStdString(candidate.display() + ": " + issues.front().message()));
    return;
  }
  // Cleared before the change, so a complaint about an earlier try is gone once the accepted
  // shortcut is drawn.
  message_.reset();
  change([&](CapturePreferences& p) { p.actions.hotkeys[id] = candidate; });
  stopRecording();
}

}  // namespace pictrove
