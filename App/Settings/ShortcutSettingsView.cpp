/*
 * Builds the page on which global shortcuts are shown, recorded, cleared and restored. Functions
 * handed to follow() and caption() fill in the texts, from the preferences and from the page's own
 * recording_, message_ and boundByDesktop_; code that changes recording_ or message_ therefore
 * ends in redraw(). A click on a row's button starts the recorder, whose key presses go to
 * handle(), and what ShortcutRecording makes of a press decides whether the preferences change and
 * whether recording goes on. The desktop section is added before the rows because its function
 * fills boundByDesktop_, which theirs read.
 */
#include "App/Settings/ShortcutSettingsView.h"
#include "App/Shortcuts/DesktopShortcutService.h"

#include <utility>

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

#include "App/Capture/HotkeyCenter.h"
#include "App/Settings/DesktopKeysSection.h"
#include "App/Settings/RecordedKey.h"
#include "App/Shortcuts/DesktopShortcuts.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/Shell/Symbols.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Hotkeys/AppShortcutClash.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "SibraKit/SibraSettingsLink/SettingsLinkButton.h"
#include "Core/Hotkeys/ShortcutSheetTrigger.h"
#include "Core/Settings/ShortcutRecording.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

namespace {

// Joins all but the last with commas: A, B and C become "A, B or C". One item is returned as it
// is, and none gives an empty string.
QString orList(const QStringList& items) {
  if (items.size() <= 1) return items.join(QString());
  return QObject::tr("%1 or %2").arg(items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.back());
}

}  // namespace

ShortcutSettingsView::ShortcutSettingsView(const Uses& uses, Hooks hooks)
    : SettingsForm(uses.state, uses.desktop),
      hotkeys_(uses.hotkeys),
      hotkeyBackend_(uses.hotkeyBackend),
      desktopShortcuts_(uses.desktopShortcuts),
      shortcutSheet_(uses.shortcutSheet),
      hooks_(std::move(hooks)),
      recorder_(*this, uses.hotkeys) {
  setObjectName(QStringLiteral("shortcutSettings"));
  // Left out only where the desktop lets programs take shortcuts and shortcutCommands() is empty,
  // so there is nothing to bind by hand.
  if (uses.desktop.abilities().shortcuts != DesktopBackend::ShortcutWay::taken ||
      !desktopShortcuts_.shortcutCommands().empty())
    addDesktopSection(uses.desktop);
  QFormLayout* global = section(tr("Global shortcuts"));
  for (HotkeyAction action : allCases<HotkeyAction>()) addRow(global, action);
  // "From any app" only while every one of them is bound.
  caption(global, [this](const CapturePreferences&) {
    const QString change = tr("Click a shortcut, then press the new keys. Esc cancels, Backspace clears it.");
    if (!hotkeys_.failures().empty()) return change;
    return tr("These work from any app.") + QLatin1Char(' ') + change;
  });
  // The desktop's own shortcuts, where ours may clash with them.
  auto* desktopShortcuts = new SettingsLinkButton(tr("Open Keyboard Shortcuts…"),
                                                  SettingsDestination::Kind::keyboardShortcuts, false, abilities().names);
  desktopShortcuts->setObjectName(QStringLiteral("openKeyboardShortcuts"));
  global->addRow(desktopShortcuts);
  // The row goes when the button has nothing to show, so that no gap is left in the section.
  global->setRowVisible(desktopShortcuts, desktopShortcuts->showsSomething());
  QLabel* message = caption(global, QString(), MakerPalette::danger);
  message->setObjectName(QStringLiteral("shortcutMessage"));
  QFont font = message->font();
  // QFont() is the application's font, so the message gets the size of ordinary text whatever size
  // caption() gave it.
  font.setPointSizeF(QFont().pointSizeF());
  message->setFont(font);
  // Without a message the whole row is hidden and takes no room.
  follow([this, global, message](const CapturePreferences&) {
    message->setText(message_.value_or(QString()));
    global->setRowVisible(message, message_.has_value());
  });

  QFormLayout* sheet = section(tr("Keyboard shortcuts sheet"));
  // Made without text: its words name modifier keys that depend on the shortcuts, so the function
  // below sets them.
  QCheckBox* holding = toggle(sheet, QString(), [](CapturePreferences& p) -> bool& { return p.shortcutSheet.showWhileHolding; });
  // Held keys are read from the whole desktop, which a Wayland desktop keeps to itself.
  withheldHere(sheet, {holding}, DesktopAbility::globalInput);
  // Gathers the shortcuts of every action and names the modifier sets worth holding for them; two
  // sets A and B read "while holding A or B". It runs from the preferences, so the words change
  // with the shortcuts.
  follow([holding](const CapturePreferences& p) {
    std::vector<Hotkey> shortcuts;
    for (const auto& [action, hotkey] : p.hotkeys) shortcuts.push_back(hotkey);
    QStringList sets;
    for (HotkeyModifiers m : ShortcutSheetTrigger::modifierSets(shortcuts)) sets << QString::fromStdString(m.symbols());
    holding->setText(tr("Show all shortcuts while holding %1").arg(orList(sets)));
  });
  auto* showSheet = new QPushButton(tr("Show Keyboard Shortcuts"));
  showSheet->setObjectName(QStringLiteral("showKeyboardShortcuts"));
  sheet->addRow(showSheet);
  connect(showSheet, &QPushButton::clicked, this, [this] { shortcutSheet_.showPinned(); });
  caption(sheet, tr("Hold the keys your shortcuts use for about a second and a sheet lists every shortcut; let go to "
                    "hide it. Pressing a shortcut hides it. It only reads which modifier keys are down, so it needs no "
                    "permission. Keyboard Shortcuts in the command palette shows the same sheet."));

  // Reads the functions from hooks_, because the parameter `hooks` was moved from in the
  // initialiser list.
  new DesktopKeysSection(*this, uses.defaults, hooks_.desktopScreenshotKeys, hooks_.registerHotkeys);

  QFormLayout* restore = section(QString());
  auto* defaults = new QPushButton(tr("Restore Defaults"));
  defaults->setObjectName(QStringLiteral("restoreDefaults"));
  restore->addRow(defaults);
  connect(defaults, &QPushButton::clicked, this, [this] {
    message_.reset();
    // Both fields go in one change: the default shortcuts come back and the mark that system
    // shortcuts were replaced is taken off with them.
    change([](CapturePreferences& p) {
      p.hotkeys = hotkeyActionDefaults();
      p.systemShortcutsReplaced = false;
    });
    // The message isn't a preference, so it is redrawn away here even if the shortcuts were the
    // defaults already.
    redraw();
  });
}

ShortcutSettingsView::~ShortcutSettingsView() = default;

// Takes one of two forms. Where the desktop has key bindings we can write, a button adds or
// removes ours; elsewhere the section lists commands or configuration lines for the person to
// copy.
void ShortcutSettingsView::addDesktopSection(DesktopBackend& desktop) {
  QFormLayout* here = section(tr("Shortcuts on this desktop"));
  const std::string forwarder = DesktopShortcuts::forwarder();
  // Both must hold: a bindings object alone isn't enough if the desktop's way of shortcuts is
  // another one, and then the instructions for binding by hand are shown.
  if (DesktopKeyBindings* bindings = desktop.keyBindings();
      bindings != nullptr && desktop.abilities().shortcuts == DesktopBackend::ShortcutWay::desktopBindings) {
    // Kept in a member because the rows name the same place in their "Added to" note.
    desktopPlace_ = QString::fromStdString(bindings->place());
    caption(here, tr("This Wayland desktop doesn't let programs take shortcuts, but it runs its own. Pictrove can add "
                     "its capture and recording shortcuts to %1; they then follow the changes you make here, and "
                     "clearing one here removes it there. The keys of its actions (the command palette, Delete Last "
                     "Capture, Paste as Markdown) are there while those are on. Pictrove never touches shortcuts it "
                     "didn't add.")
                      .arg(desktopPlace_));
    QLabel* added = caption(here, QString());
    added->setObjectName(QStringLiteral("desktopShortcutsAdded"));
    added->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* add = new QPushButton;
    add->setObjectName(QStringLiteral("desktopShortcuts"));
    here->addRow(add);
    // Asks the desktop anew for the bindings we added, so the list, the set and the button show
    // what is bound there and not what was last requested. `bindings` is held as a plain pointer
    // and must outlive the page.
    follow([this, bindings, added, add](const CapturePreferences&) {
      boundByDesktop_.clear();
      QStringList lines;
      for (const DesktopKeyBindings::Binding& binding : bindings->ours()) {
        // A binding whose id isn't a known action is still listed, but doesn't count in the set
        // that the button and the rows go by.
        if (HotkeyAction action{}; fromString(binding.id, action)) boundByDesktop_.insert(action);
        lines << QString::fromStdString(binding.name) + QStringLiteral(": ") + QString::fromStdString(binding.keys);
      }
      added->setText(lines.isEmpty() ? QString() : tr("Added to %1:").arg(desktopPlace_) + QLatin1Char('\n') + lines.join('\n'));
      added->setVisible(!lines.isEmpty());
      add->setText(boundByDesktop_.empty() ? tr("Add to %1").arg(desktopPlace_)
                                           : tr("Remove from %1").arg(desktopPlace_));
    });
    connect(add, &QPushButton::clicked, this, [this] {
      // The same test chose the button's words, so a click does what the button says.
      if (boundByDesktop_.empty()) desktopShortcuts_.addDesktopShortcuts();
      else desktopShortcuts_.removeDesktopShortcuts();
      // Reads the bindings again, which turns the button round and updates the note in each row.
      redraw();
    });
    return;
  }
  const bool sway = desktop.abilities().sway();
  // Here the desktop does take requests for shortcuts, and the section is present only because
  // some commands still need binding; the wording says so.
  const bool asked = desktop.abilities().shortcuts == DesktopBackend::ShortcutWay::taken;
  caption(here, asked  ? tr("Your desktop didn't bind Pictrove's shortcuts. Bind these keys to these commands in its "
                            "keyboard settings, and it runs the captures for Pictrove:")
                : sway ? tr("This Wayland desktop doesn't let programs take shortcuts. Add these lines to your sway "
                            "configuration, then reload it, and sway runs the captures for Pictrove:")
                       : tr("This Wayland desktop doesn't let programs take shortcuts. Bind these keys to these "
                            "commands in your desktop's keyboard settings, and it runs the captures for Pictrove:"));
  // Given as a function, so the lines are written again with the keys of the current preferences.
  // Sway gets them in a form of its own.
  QLabel* lines = caption(here, [this, forwarder, sway](const CapturePreferences& p) {
    QStringList out;
    for (const std::string& line : DesktopShortcuts::byHand(desktopShortcuts_.keys(p), forwarder, sway)) out << QString::fromStdString(line);
    return out.join('\n');
  }, MakerPalette::ink);
  lines->setObjectName(QStringLiteral("desktopShortcutLines"));
  // Selectable, and in a fixed-width font, because the lines are there to be copied.
  lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Lays out the name, the recording button and the clear button on one line, with four captions
// below it. The function given to follow() decides which captions show, so the row itself is built
// once and never replaced.
void ShortcutSettingsView::addRow(QFormLayout* section, HotkeyAction action) {
  // The qualified name is needed: the local `title` is already in scope in its own initialiser and
  // would hide the function. The std::string supplies the terminating null that tr() reads up to.
  QString title = tr(std::string(pictrove::title(action)).c_str());
  auto* row = new QWidget;
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* line = new QHBoxLayout;
  auto* name = new QLabel(title);
  line->addWidget(name);
  line->addStretch();
  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("shortcut.") + QString::fromUtf8(toString(action).data()));
  button->setAccessibleName(tr("Shortcut for %1").arg(title));
  button->setMinimumWidth(90);
  line->addWidget(button);
  auto* clear = new QToolButton;
  Symbols::apply(*clear, "xmark.circle", tr("Clear"));
  clear->setAccessibleName(tr("Clear the shortcut for %1").arg(title));
  clear->setAutoRaise(true);
  line->addWidget(clear);
  column->addLayout(line);
  QLabel* failure = captionLabel(QString(), MakerPalette::warning);
  QLabel* clash = captionLabel(QString(), MakerPalette::warning);
  clash->setObjectName(QStringLiteral("clash.") + QString::fromUtf8(toString(action).data()));
  QLabel* reason = captionLabel(QString());
  reason->setObjectName(QStringLiteral("reason.") + QString::fromUtf8(toString(action).data()));
  QLabel* off = captionLabel(QString());
  column->addWidget(failure);
  column->addWidget(clash);
  column->addWidget(reason);
  column->addWidget(off);
  section->addRow(row);
  buttons_[action] = button;

  // Fills the whole row from the current state. The recording prompt comes before the stored
  // shortcut, so a row being recorded doesn't show its old keys.
  follow([this, action, button, clear, failure, clash, reason, off](const CapturePreferences& p) {
    auto it = p.hotkeys.find(action);
    if (recording_ == action) button->setText(tr("Press keys\u2026"));
    else if (it != p.hotkeys.end()) button->setText(QString::fromStdString(it->second.display()));
    else button->setText(tr("None", "No keyboard shortcut"));
    clear->setEnabled(it != p.hotkeys.end());
    const auto& failures = hotkeys_.failures();
    auto failed = failures.find(action);
    // The desktop runs it: what the key grab says doesn't matter.
    bool byDesktop = boundByDesktop_.count(action) > 0;
    failure->setText(byDesktop            ? tr("Added to %1.").arg(desktopPlace_)
                     : failed == failures.end() ? QString()
                                                : QString::fromStdString(failed->second));
    // There is a note when the desktop runs the shortcut or registering it failed; the desktop's
    // note wins if both are true.
    const bool noted = byDesktop || failed != failures.end();
    // The note steps aside while a shortcut is recorded but keeps its room:
    // no row moves under the pointer that just clicked one.
    QSizePolicy policy = failure->sizePolicy();
    // Room is kept only for a row that has a note. One without any stays compact, recording or
    // not.
    policy.setRetainSizeWhenHidden(noted);
    failure->setSizePolicy(policy);
    // recording_ set for any row hides the notes of all of them, not just that row's.
    failure->setVisible(noted && !recording_);
    // A cleared action has no keys that could clash, so it isn't checked.
    auto warning = it == p.hotkeys.end() ? std::nullopt : AppShortcutClash::warning(it->second);
    clash->setText(warning ? QString::fromStdString(*warning) : QString());
    clash->setVisible(warning.has_value());
    // A feature this desktop withholds can't be switched on: its reason is the desktop's.
    std::optional<std::string> why = p.switchReason(action);
    if (auto withheld = abilities().withheld(action)) why = withheld;
    reason->setText(why ? QString::fromStdString(*why) : QString());
    reason->setVisible(why.has_value());
    const AppAction* row = ActionCatalog::action(action);
    // An action without a catalogue entry can't be switched off in Actions, so it never gets this
    // caption.
    bool turnedOff = row != nullptr && !p.actions.isOn(row->id);
    off->setText(turnedOff ? tr("%1 is turned off in Actions.").arg(QString::fromStdString(row->title)) : QString());
    off->setVisible(turnedOff);
  });
  // The button works as a toggle: a second click on the row being recorded stops it, while a click
  // on another row moves the recording there.
  connect(button, &QPushButton::clicked, this, [this, action] {
    if (recording_ == action) stopRecording();
    else startRecording(action);
  });
  // An action missing from the map has no shortcut, so erasing it is all that clearing takes. The
  // default doesn't come back by itself.
  connect(clear, &QToolButton::clicked, this,
          [this, action] { change([&](CapturePreferences& p) { p.hotkeys.erase(action); }); });
}

// The previous recording is stopped before recording_ is set, because stopRecording() resets it. A
// message left from an earlier press is dropped.
void ShortcutSettingsView::startRecording(HotkeyAction action) {
  stopRecording();
  recording_ = action;
  message_.reset();
  // When the recorder ends by itself it has already stopped, so the second callback is there to
  // reset recording_ and redraw; the recorder's stop() then has nothing left to undo.
  recorder_.start([this, action](const QKeyEvent& event) { handle(event, action); }, [this] { stopRecording(); });
  redraw();
}

// May be called with nothing being recorded: the recorder's stop() returns early and the page is
// merely redrawn. That stop() doesn't call the `ended` callback, so this can't call itself in a
// loop.
void ShortcutSettingsView::stopRecording() {
  recorder_.stop();
  recording_.reset();
  redraw();
}

void ShortcutSettingsView::setMessage(std::optional<QString> message) {
  message_ = std::move(message);
  redraw();
}

std::optional<std::uint32_t> ShortcutSettingsView::keyCode(const QKeyEvent& event) const {
  return RecordedKey::keyCode(event, hotkeyBackend_);
}

// Handles one key press for the row being recorded. It may stop the recorder that is calling it,
// which works because the recorder calls a copy of its callback. `action` is passed by value, so
// it stays valid after recording_ is reset.
void ShortcutSettingsView::handle(const QKeyEvent& event, HotkeyAction action) {
  std::optional<std::uint32_t> code = keyCode(event);
  // A press without a key code is ignored, and recording waits for the next one.
  if (!code) return;
  ShortcutRecording r = ShortcutRecording::press(*code, RecordedKey::modifiers(event.modifiers()), action, preferences());
  switch (r.kind) {
    // Leaves the stored shortcut as it was.
    case ShortcutRecording::Kind::cancel: stopRecording(); break;
    case ShortcutRecording::Kind::clear:
      change([&](CapturePreferences& p) { p.hotkeys.erase(action); });
      stopRecording();
      break;
    // Recording goes on after a rejected press, so the person reads why and can try other keys at
    // once.
    case ShortcutRecording::Kind::reject: setMessage(QString::fromStdString(r.message)); break;
    case ShortcutRecording::Kind::accept:
      message_.reset();
      // Replaces the action's earlier shortcut, or adds one if it had none. `hotkey` is read in
      // this case alone, the one in which a press is accepted.
      change([&](CapturePreferences& p) { p.hotkeys[action] = *r.hotkey; });
      stopRecording();
      break;
  }
}

}  // namespace pictrove
