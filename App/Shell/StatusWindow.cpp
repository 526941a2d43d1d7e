#include "App/Shell/StatusWindow.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shortcuts/DesktopShortcutService.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "App/Recording/RecordingController.h"
#include "App/Shell/Symbols.h"
#include "Core/Recording/ElapsedTime.h"

namespace pictrove {

namespace {

QFrame* separator() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Where nothing runs the capture shortcuts, the commands to bind to keys in
// their place: the items above show no keys then.
void addShortcutCommands(QLayout& column, DesktopShortcutService& shortcuts) {
  std::vector<std::string> commands = shortcuts.shortcutCommands();
  if (commands.empty()) return;
  auto* intro = new QLabel(QObject::tr("This desktop doesn't let programs take keys. Bind these commands to keys "
                                       "in its settings to capture with shortcuts:"));
  intro->setWordWrap(true);
  column.addWidget(intro);
  QStringList lines;
  for (const std::string& line : commands) lines << QString::fromStdString(line);
  auto* text = new QLabel(lines.join(QLatin1Char('\n')));
  text->setObjectName(QStringLiteral("shortcutCommands"));
  text->setTextFormat(Qt::PlainText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  column.addWidget(text);
}

// The keys of a button's item, right-aligned inside it; clicks go through
// to the button.
void addShortcutLabel(QToolButton& button, const QString& keys) {
  auto* label = new QLabel(keys, &button);
  label->setObjectName(QStringLiteral("itemShortcut"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(&button);
  const int gap = button.fontMetrics().horizontalAdvance(QStringLiteral("MM"));
  row->setContentsMargins(0, 0, gap / 2, 0);
  row->addStretch();
  row->addWidget(label);
  button.setMinimumWidth(button.sizeHint().width() + gap + label->sizeHint().width());
}

}  // namespace

StatusWindow::StatusWindow(StatusMenu::Uses menu, std::function<Date()> now,
                           std::function<void(QWindow&)> passFocusOn)
    : QWidget(nullptr, Qt::Window), uses_(std::move(menu)), now_(std::move(now)), passFocusOn_(std::move(passFocusOn)) {
  setWindowTitle(QString::fromLatin1(title));
  CloseKeys::install(*this);
  setObjectName(QStringLiteral("statusWindow"));
  setAttribute(Qt::WA_QuitOnClose, false);
  new QVBoxLayout(this);
  // The indicator's clock, twice a second.
  clock_.setInterval(500);
  connect(&clock_, &QTimer::timeout, this, [this] { updateElapsed(); });
  // A recording that starts, pauses, resumes or ends changes what is offered.
  connect(&uses_.recorder, &RecordingController::changed, this, [this] {
    const RecordingController& recorder = uses_.recorder;
    const std::pair<bool, bool> now{recorder.isRecording(), recorder.isPaused()};
    if (now == shownRecording_ || !isVisible()) return;
    rebuild();
  });
}

StatusWindow::~StatusWindow() = default;

void StatusWindow::present() {
  rebuild();
  show();
  raise();
  activateWindow();
}

void StatusWindow::addRecordingControls() {
  RecordingController& recorder = uses_.recorder;
  auto* row = new QWidget;
  auto* controls = new QHBoxLayout(row);
  controls->setContentsMargins(0, 0, 0, 0);
  elapsed_ = new QLabel;
  elapsed_->setObjectName(QStringLiteral("recordingElapsed"));
  controls->addWidget(elapsed_, 1);
  const bool paused = recorder.isPaused();
  const QString pauseTitle = paused ? tr("Resume") : tr("Pause");
  auto* pause = new QPushButton(pauseTitle);
  pause->setObjectName(QStringLiteral("pauseOrResume"));
  Symbols::apply(*pause, paused ? "play.circle" : "pause.circle", pauseTitle);
  connect(pause, &QPushButton::clicked, this, [this] {
    RecordingController& r = uses_.recorder;
    if (r.isPaused()) r.resume();
    else r.pause();
  });
  auto* stop = new QPushButton(tr("Stop"));
  stop->setObjectName(QStringLiteral("stopRecording"));
  Symbols::apply(*stop, "stop.circle", tr("Stop"));
  connect(stop, &QPushButton::clicked, this, [this] {
    hide();
    uses_.recorder.stop();
  });
  controls->addWidget(pause);
  controls->addWidget(stop);
  layout()->addWidget(row);
  // Nothing of ours shows in a recording unless asked for; this was.
  auto* recorded = new QLabel(tr("This window shows in the recording where it covers what is recorded."));
  recorded->setObjectName(QStringLiteral("inTheRecording"));
  recorded->setWordWrap(true);
  layout()->addWidget(recorded);
  layout()->addWidget(separator());
  // What the person most likely came for takes the keyboard: Space pauses
  // or resumes, and keeps doing so as the button turns.
  pause->setDefault(true);
  pause->setFocus(Qt::OtherFocusReason);
  updateElapsed();
  clock_.start();
}

void StatusWindow::updateElapsed() {
  RecordingController& recorder = uses_.recorder;
  if (!elapsed_ || !recorder.isRecording()) return;
  const QString time = QString::fromStdString(ElapsedTime::format(recorder.elapsed(now_())));
  elapsed_->setText(recorder.isPaused() ? tr("Paused %1").arg(time) : time);
  elapsed_->setAccessibleName(elapsed_->text());
}

void StatusWindow::rebuild() {
  QLayout* column = layout();
  while (QLayoutItem* item = column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  clock_.stop();
  const RecordingController& recorder = uses_.recorder;
  shownRecording_ = {recorder.isRecording(), recorder.isPaused()};
  if (recorder.isRecording()) addRecordingControls();
  menu_.clear();
  StatusMenu::fill(menu_, uses_);
  for (QAction* action : menu_.actions()) {
    if (!action->isVisible()) continue;
    if (action->isSeparator()) {
      column->addWidget(separator());
      continue;
    }
    // An item of the menu, run once this window is out of the way.
    auto* button = new QToolButton;
    // The menu's text is "title<Tab>keys": the keys go to the right edge, as
    // the menu shows them, and the button is wide enough for both whole.
    const QString text = action->text().remove(QLatin1Char('&'));
    button->setText(text.section(QLatin1Char('\t'), 0, 0));
    button->setIcon(action->icon());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (text.contains(QLatin1Char('\t'))) addShortcutLabel(*button, text.section(QLatin1Char('\t'), 1));
    button->setEnabled(action->isEnabled());
    button->setToolTip(action->toolTip());
    if (QMenu* submenu = action->menu()) {
      button->setMenu(submenu);
      button->setPopupMode(QToolButton::InstantPopup);
    } else {
      connect(button, &QToolButton::clicked, this, [this, action] {
        if (passFocusOn_ && windowHandle() != nullptr) passFocusOn_(*windowHandle());
        hide();
        action->trigger();
      });
    }
    column->addWidget(button);
  }
  addShortcutCommands(*column, uses_.desktopShortcuts);
  adjustSize();
}

}  // namespace pictrove
