/*
 * Builds the window of one recording and keeps it in step with its ReproSession. An edit goes one
 * way round: a widget's signal calls a setter of the session, the session emits `changed`, and
 * refresh() writes the session's state back into the widgets. The session therefore decides what
 * is shown, also when a save ends or the duration arrives later. The constructor lays the widgets
 * out and fills just part of them; its closing refresh() supplies the rest.
 */
#include "App/Repro/ReproWindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Repro/ReproController.h"
#include "App/Repro/ReproSession.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Base/FilePath.h"
#include "Core/Repro/ReproTicket.h"
#include "Core/Repro/ReproTime.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

QString colored(const AdaptiveColor& color) {
  return QStringLiteral("color: %1;").arg(color.current().name());
}

}  // namespace

// Takes over the session, which must not be null because it is dereferenced at once. The reference
// `s` serves the constructor alone; the lambdas go through `session_`, since they run long after
// it has returned.
ReproWindow::ReproWindow(std::unique_ptr<ReproSession> session) : session_(std::move(session)) {
  ReproSession& s = *session_;
  // The session is a member of this window, so it is destroyed before the QWidget part that this
  // pointer leads to.
  s.window = this;
  std::string name = s.recording().filename().string();
  setWindowTitle(tr("Repro Steps: %1").arg(QString::fromStdString(FilePath::stem(name))));
  CloseKeys::install(*this);
  setObjectName(QStringLiteral("reproWindow"));
  setMinimumSize(600, 460);
  resize(680, 560);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, MakerPalette::paper.current());
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  // The header: the file's name, shortened in the middle, and the summary.
  auto* header = new QVBoxLayout;
  header->setSpacing(2);
  auto* fileName = new QLabel;
  fileName->setStyleSheet(colored(MakerPalette::ink) + QStringLiteral("font-weight: 600;"));
  // The name is cut to 560 pixels, within the 568 that the minimum width of 600 leaves between the
  // two 16-pixel margins. The tooltip keeps the whole name.
  fileName->setText(fileName->fontMetrics().elidedText(QString::fromStdString(name), Qt::ElideMiddle, 560));
  fileName->setToolTip(QString::fromStdString(name));
  summary_ = new QLabel;
  summary_->setStyleSheet(colored(MakerPalette::muted));
  header->addWidget(fileName);
  header->addWidget(summary_);
  column->addLayout(header);

  title_ = new QLineEdit(QString::fromStdString(s.title()));
  title_->setPlaceholderText(tr("Title"));
  title_->setAccessibleName(tr("Title"));
  column->addWidget(title_);
  // textEdited fires for typing but not for setText(), so refresh() can write the title back
  // without calling the setter again.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) { session_->setTitle(text.toStdString()); });

  auto* picker = new QHBoxLayout;
  picker->setSpacing(0);
  outputs_ = new QButtonGroup(this);
  outputs_->setExclusive(true);
  for (ReproOutput output : ReproOutputs::all) {
    auto* segment = new QPushButton(ReproOutputs::title(output));
    segment->setCheckable(true);
    segment->setChecked(output == s.output());
    // The enum's value doubles as the button's id. The click handler casts the id back to a
    // ReproOutput, and refresh() finds the button by it.
    outputs_->addButton(segment, int(output));
    picker->addWidget(segment);
  }
  picker->addStretch();
  column->addLayout(picker);
  connect(outputs_, &QButtonGroup::idClicked, this, [this](int id) { session_->setOutput(ReproOutput(id)); });

  ticketRow_ = new QWidget;
  auto* ticket = new QHBoxLayout(ticketRow_);
  ticket->setContentsMargins(0, 0, 0, 0);
  ticket->setSpacing(10);
  ticketID_ = new QLineEdit;
  ticketID_->setPlaceholderText(tr("Ticket id, like ptv-036 (empty: the next free id)"));
  priority_ = new QComboBox;
  priority_->setAccessibleName(tr("Priority"));
  // A string_view need not end in a null character, so its size is passed along.
  for (std::string_view p : ReproTicket::priorities) priority_->addItem(QString::fromUtf8(p.data(), int(p.size())));
  // Set before the signal is connected: currentTextChanged also fires for changes made in code,
  // and would otherwise call setPriority() while the window is being built. refresh() leaves this
  // box alone.
  priority_->setCurrentText(QString::fromStdString(s.priority()));
  ticket->addWidget(ticketID_, 1);
  ticket->addWidget(priority_);
  column->addWidget(ticketRow_);
  connect(ticketID_, &QLineEdit::textEdited, this, [this](const QString& text) { session_->setTicketID(text.toStdString()); });
  connect(priority_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { session_->setPriority(text.toStdString()); });

  preview_ = new QPlainTextEdit;
  preview_->setReadOnly(true);
  preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  preview_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 10px; padding: 12px; }")
                              .arg(MakerPalette::row.current().name(), MakerPalette::ink.current().name(),
                                   MakerPalette::rule.current().name()));
  column->addWidget(preview_, 1);

  note_ = new QLabel;
  note_->setWordWrap(true);
  note_->setStyleSheet(colored(MakerPalette::muted));
  column->addWidget(note_);

  warning_ = new QLabel(tr("Pictrove couldn't reach the desktop's accessibility bus while recording, so steps name "
                           "places instead of buttons, and shortcuts weren't recorded."));
  warning_->setWordWrap(true);
  warning_->setStyleSheet(colored(MakerPalette::warning));
  // Decided once here from the log; refresh() does not touch the warning.
  warning_->setVisible(!s.log().accessibility);
  column->addWidget(warning_);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(8);
  status_ = new QLabel;
  status_->setWordWrap(true);
  status_->setStyleSheet(colored(MakerPalette::body));
  footer->addWidget(status_, 1);
  spinner_ = new QProgressBar;
  // An empty range makes the bar a busy indicator, as the progress of a save isn't measured.
  spinner_->setRange(0, 0);
  spinner_->setMaximumWidth(60);
  spinner_->setTextVisible(false);
  footer->addWidget(spinner_);
  copy_ = new QPushButton(tr("Copy"));
  footer->addWidget(copy_);
  primary_ = new QPushButton;
  primary_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 4px 12px; border-radius: 6px; }"
                                         "QPushButton:disabled { color: %3; }")
                              .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name(),
                                   MakerPalette::muted.current().name()));
  footer->addWidget(primary_);
  column->addLayout(footer);
  connect(copy_, &QPushButton::clicked, this, [this] { session_->copy(); });
  connect(primary_, &QPushButton::clicked, this, [this] {
    // The output is read at the click, so one connection serves every kind of save. The steps have
    // none, and refresh() hides the button for them.
    switch (session_->output()) {
      case ReproOutput::bugReport: session_->saveReport(); break;
      case ReproOutput::ticket: session_->saveTicket(); break;
      case ReproOutput::playwright: session_->savePlaywright(); break;
      case ReproOutput::steps: break;
    }
  });

  // Connected before the first refresh(), which fills the summary, preview, note and status and
  // hides the rows that don't apply.
  connect(session_.get(), &ReproSession::changed, this, [this] { refresh(); });
  refresh();
}

// Defined here, where ReproSession is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
ReproWindow::~ReproWindow() = default;

void ReproWindow::bringForward() {
  show();
  raise();
  activateWindow();
}

void ReproWindow::readDuration() {
  // The worker gets its own copy of the path, so it doesn't reach into a session that belongs to
  // the GUI thread. The result goes through setDuration(), and refresh() then adds the length to
  // the summary.
  Background::run(
      Background::pool(), this, [recording = session_->recording()] { return ReproController::duration(recording); },
      [this](std::optional<double> seconds) { session_->setDuration(seconds); });
}

QString ReproWindow::summaryText() const {
  const ReproSession& s = *session_;
  QStringList parts;
  std::size_t count = s.steps().steps.size();
  parts << (count == 1 ? tr("1 step") : tr("%1 steps").arg(count));
  // Until the duration is known its part is left out, giving "1 step, recorded ..." with no gap or
  // stray comma.
  if (s.duration()) parts << QString::fromStdString(ReproTime::text(*s.duration()));
  QDateTime started = QDateTime::fromSecsSinceEpoch(std::int64_t(s.log().startedAt.secondsSince1970));
  parts << tr("recorded %1").arg(QLocale().toString(started, QLocale::ShortFormat));
  return parts.join(QStringLiteral(", "));
}

void ReproWindow::refresh() {
  const ReproSession& s = *session_;
  summary_->setText(summaryText());
  // setText() moves the cursor to the end. Writing only on a difference keeps it in place while
  // someone types in the middle of the title; the ticket id below is treated the same way.
  if (title_->text().toStdString() != s.title()) title_->setText(QString::fromStdString(s.title()));
  // The group is exclusive, so checking this segment unchecks the one before. It emits no
  // idClicked, so the setter isn't called again.
  if (QAbstractButton* segment = outputs_->button(int(s.output()))) segment->setChecked(true);
  ticketRow_->setVisible(s.output() == ReproOutput::ticket);
  if (ticketID_->text().toStdString() != s.ticketID()) ticketID_->setText(QString::fromStdString(s.ticketID()));
  QString text = QString::fromStdString(s.text());
  // Replacing the text would lose the selection and the scroll position, so a change that leaves
  // the output alone, such as a new status, must not rewrite it.
  if (preview_->toPlainText() != text) preview_->setPlainText(text);
  note_->setText(ReproOutputs::note(s.output()));
  status_->setText(s.status() ? QString::fromStdString(*s.status()) : QString());
  status_->setVisible(s.status().has_value());
  spinner_->setVisible(s.isSaving());
  switch (s.output()) {
    case ReproOutput::steps: primary_->setText({}); break;
    case ReproOutput::bugReport: primary_->setText(tr("Save Report\u2026")); break;
    case ReproOutput::ticket: primary_->setText(tr("Save Ticket\u2026")); break;
    case ReproOutput::playwright: primary_->setText(tr("Save\u2026")); break;
  }
  primary_->setVisible(s.output() != ReproOutput::steps);
  // Disabled during a save, so that a second click can't start another one beside it.
  primary_->setEnabled(!s.isSaving());
}

}  // namespace pictrove
