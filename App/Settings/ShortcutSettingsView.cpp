#include "App/Settings/ShortcutSettingsView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "SibraKit/SibraSettingsLink/SettingsLinkButton.h"
#include "Core/Hotkeys/ShortcutSheetTrigger.h"
#include "Core/Settings/ShortcutRecording.h"

namespace pictrove {

namespace {

// Qt's keys that have a name in the key table, for presses the key grab
// cannot name.
std::optional<std::uint32_t> keyCodeForQtKey(int key) {
  auto named = [](std::string_view name) -> std::optional<std::uint32_t> {
    if (const HotkeyKey* k = HotkeyKey::named(name)) return k->code;
    return std::nullopt;
  };
  switch (key) {
    case Qt::Key_Escape: return named("escape");
    case Qt::Key_Return:
    case Qt::Key_Enter: return named("return");
    case Qt::Key_Tab: return named("tab");
    case Qt::Key_Space: return named("space");
    case Qt::Key_Backspace: return named("delete");
    case Qt::Key_Delete: return 117;
    case Qt::Key_Left: return named("left");
    case Qt::Key_Right: return named("right");
    case Qt::Key_Up: return named("up");
    case Qt::Key_Down: return named("down");
    default: break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return named("f" + std::to_string(key - Qt::Key_F1 + 1));
  if (key > 0x20 && key < 0x7F) {
    char c = static_cast<char>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
    return named(std::string(1, c));
  }
  return std::nullopt;
}

HotkeyModifiers modifiersOf(Qt::KeyboardModifiers m) {
  HotkeyModifiers out;
  if (m & Qt::ControlModifier) out.insert(HotkeyModifiers::control());
  if (m & Qt::AltModifier) out.insert(HotkeyModifiers::option());
  if (m & Qt::ShiftModifier) out.insert(HotkeyModifiers::shift());
  if (m & Qt::MetaModifier) out.insert(HotkeyModifiers::command());
  return out;
}

bool isModifierKey(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
         key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

QString orList(const QStringList& items) {
  if (items.size() <= 1) return items.join(QString());
  return QObject::tr("%1 or %2").arg(items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.back());
}

}  // namespace

ShortcutSettingsView::ShortcutSettingsView(AppModel& model) : SettingsForm(model) {
  setObjectName(QStringLiteral("shortcutSettings"));
  QFormLayout* global = section(tr("Global shortcuts"));
  for (HotkeyAction action : allCases<HotkeyAction>()) addRow(global, action);
  caption(global, tr("These work from any app. Click a shortcut, then press the new keys. Esc cancels, Backspace "
                     "clears it."));
  // The desktop's own shortcuts, where ours may clash with them.
  auto* desktopShortcuts = new SettingsLinkButton(tr("Open Keyboard Shortcuts…"), SettingsDestination::Kind::keyboardShortcuts, false);
  desktopShortcuts->setObjectName(QStringLiteral("openKeyboardShortcuts"));
  global->addRow(desktopShortcuts);
  global->setRowVisible(desktopShortcuts, desktopShortcuts->showsSomething());
  QLabel* message = caption(global, QString(), MakerPalette::danger);
  message->setObjectName(QStringLiteral("shortcutMessage"));
  QFont font = message->font();
  font.setPointSizeF(QFont().pointSizeF());
  message->setFont(font);
  follow([this, global, message](const CapturePreferences&) {
    message->setText(message_.value_or(QString()));
    global->setRowVisible(message, message_.has_value());
  });

  QFormLayout* sheet = section(tr("Keyboard shortcuts sheet"));
  QCheckBox* holding = toggle(sheet, QString(), [](CapturePreferences& p) -> bool& { return p.shortcutSheet.showWhileHolding; });
  follow([holding](const CapturePreferences& p) {
    std::vector<Hotkey> shortcuts;
    for (const auto& [action, hotkey] : p.hotkeys) shortcuts.push_back(hotkey);
    QStringList sets;
    for (HotkeyModifiers m : ShortcutSheetTrigger::modifierSets(shortcuts)) sets << QString::fromStdString(m.symbols());
    holding->setText(tr("Show all shortcuts while holding %1").arg(orList(sets)));
  });
  caption(sheet, tr("Hold the keys your shortcuts use for about a second and a sheet lists every shortcut; let go to "
                    "hide it. Pressing a shortcut hides it. It only reads which modifier keys are down, so it needs no "
                    "permission. Keyboard Shortcuts in the command palette shows the same sheet."));

  QFormLayout* restore = section(QString());
  auto* defaults = new QPushButton(tr("Restore Defaults"));
  defaults->setObjectName(QStringLiteral("restoreDefaults"));
  restore->addRow(defaults);
  connect(defaults, &QPushButton::clicked, this, [this] {
    message_.reset();
    change([](CapturePreferences& p) {
      p.hotkeys = hotkeyActionDefaults();
      p.systemShortcutsReplaced = false;
    });
    redraw();
  });
}

ShortcutSettingsView::~ShortcutSettingsView() {
  if (recording_) model().hotkeys().resume();
  qApp->removeEventFilter(this);
}

void ShortcutSettingsView::addRow(QFormLayout* section, HotkeyAction action) {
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
  clear->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
  if (clear->icon().isNull()) clear->setText(QStringLiteral("\u00D7"));
  clear->setAutoRaise(true);
  clear->setToolTip(tr("Clear"));
  line->addWidget(clear);
  column->addLayout(line);
  QLabel* failure = captionLabel(QString(), MakerPalette::warning);
  QLabel* reason = captionLabel(QString());
  QLabel* off = captionLabel(QString());
  column->addWidget(failure);
  column->addWidget(reason);
  column->addWidget(off);
  section->addRow(row);
  buttons_[action] = button;

  follow([this, action, button, clear, failure, reason, off](const CapturePreferences& p) {
    auto it = p.hotkeys.find(action);
    if (recording_ == action) button->setText(tr("Press keys\u2026"));
    else if (it != p.hotkeys.end()) button->setText(QString::fromStdString(it->second.display()));
    else button->setText(tr("None", "No keyboard shortcut"));
    clear->setEnabled(it != p.hotkeys.end());
    const auto& failures = model().hotkeys().failures();
    auto failed = failures.find(action);
    failure->setText(failed == failures.end() ? QString() : QString::fromStdString(failed->second));
    failure->setVisible(failed != failures.end() && !recording_);
    auto why = p.switchReason(action);
    reason->setText(why ? QString::fromStdString(*why) : QString());
    reason->setVisible(why.has_value());
    const AppAction* row = ActionCatalog::action(action);
    bool turnedOff = row != nullptr && !p.actions.isOn(row->id);
    off->setText(turnedOff ? tr("%1 is turned off in Actions.").arg(QString::fromStdString(row->title)) : QString());
    off->setVisible(turnedOff);
  });
  connect(button, &QPushButton::clicked, this, [this, action] {
    if (recording_ == action) stopRecording();
    else startRecording(action);
  });
  connect(clear, &QToolButton::clicked, this,
          [this, action] { change([&](CapturePreferences& p) { p.hotkeys.erase(action); }); });
}

void ShortcutSettingsView::startRecording(HotkeyAction action) {
  stopRecording();
  recording_ = action;
  message_.reset();
  model().hotkeys().suspend();
  qApp->installEventFilter(this);
  watchedWindow_ = window();
  redraw();
}

void ShortcutSettingsView::stopRecording() {
  qApp->removeEventFilter(this);
  watchedWindow_ = nullptr;
  if (recording_) {
    recording_.reset();
    model().hotkeys().resume();
  }
  redraw();
}

void ShortcutSettingsView::setMessage(std::optional<QString> message) {
  message_ = std::move(message);
  redraw();
}

std::optional<std::uint32_t> ShortcutSettingsView::keyCode(const QKeyEvent& event) const {
  if (isModifierKey(event.key())) return std::nullopt;
  if (event.nativeScanCode() != 0)
    if (auto code = model().hotkeyBackend().keyCodeForScanCode(event.nativeScanCode())) return code;
  return keyCodeForQtKey(event.key());
}

bool ShortcutSettingsView::eventFilter(QObject* watched, QEvent* event) {
  if (!recording_) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      event->accept();
      return true;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      handle(*key, *recording_);
      return true;
    }
    case QEvent::KeyRelease: return true;
    case QEvent::WindowDeactivate:
      // The window went behind another: the global shortcuts come back.
      if (watched == watchedWindow_) stopRecording();
      return false;
    default: return false;
  }
}

void ShortcutSettingsView::hideEvent(QHideEvent* event) {
  stopRecording();
  SettingsForm::hideEvent(event);
}

void ShortcutSettingsView::handle(const QKeyEvent& event, HotkeyAction action) {
  std::optional<std::uint32_t> code = keyCode(event);
  if (!code) return;
  ShortcutRecording r = ShortcutRecording::press(*code, modifiersOf(event.modifiers()), action, preferences());
  switch (r.kind) {
    case ShortcutRecording::Kind::cancel: stopRecording(); break;
    case ShortcutRecording::Kind::clear:
      change([&](CapturePreferences& p) { p.hotkeys.erase(action); });
      stopRecording();
      break;
    case ShortcutRecording::Kind::reject: setMessage(QString::fromStdString(r.message)); break;
    case ShortcutRecording::Kind::accept:
      message_.reset();
      change([&](CapturePreferences& p) { p.hotkeys[action] = *r.hotkey; });
      stopRecording();
      break;
  }
}

}  // namespace pictrove
