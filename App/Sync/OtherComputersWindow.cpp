/*
 * Shows the captures that other computers have shared, in a scrolling list grouped by computer,
 * with the sync status and buttons below. SyncService holds the data; the window rebuilds its rows
 * from it in reload() when the list changes, a run ends or the window is presented. updateFooter()
 * refreshes the status, the button and the empty page's hint, on the service's changed signal and
 * on a timer. The constructor must make the pages and the footer before it calls either, as both
 * write to widgets through bare member pointers.
 */
#include "App/Sync/OtherComputersWindow.h"

#include <algorithm>

#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QScreen>
#include <QToolButton>

#include "App/Settings/SettingsForm.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "App/Sync/SyncService.h"
#include "Platform/ClipboardWriter.h"

namespace pictrove {

namespace {

// The colour is looked up at the time of the call and stored in the widget's own palette; its
// other roles stay as they were.
void paint(QWidget& widget, QPalette::ColorRole role, const AdaptiveColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(role, color.current());
  widget.setPalette(palette);
}

QLabel* caption(const QString& text) {
  QLabel* label = SettingsForm::captionLabel(text);
  label->setWordWrap(false);
  return label;
}

}  // namespace

OtherComputersWindow::OtherComputersWindow(SyncService& sync, ClipboardWriter& clipboard, std::function<Date()> now,
                                           std::function<void()> showSettings)
    : sync_(sync), clipboard_(clipboard), now_(std::move(now)), showSettings_(std::move(showSettings)) {
  setWindowTitle(tr("Captures on Other Computers"));
  CloseKeys::install(*this);
  setObjectName(QStringLiteral("otherComputersWindow"));
  // Closing this window, even as the last one open, doesn't end the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  paint(*this, QPalette::Window, MakerPalette::paper);
  paint(*this, QPalette::Highlight, MakerPalette::accent);
  setMinimumSize(480, 360);
  resize(620, 520);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Page 0 is the empty state and page 1 the list; reload() picks them by these numbers, so the
  // order of the addWidget() calls matters.
  stack_ = new QStackedWidget;
  stack_->addWidget(makeEmptyState());
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("otherComputersList"));
  // Lets the list widget follow the viewport's width, so rows stretch with the window.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(list);
  rows_->setContentsMargins(16, 8, 16, 8);
  rows_->setSpacing(2);
  scroll_->setWidget(list);
  scroll_->viewport()->setAutoFillBackground(false);
  stack_->addWidget(scroll_);
  column->addWidget(stack_, 1);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  paint(*divider, QPalette::WindowText, MakerPalette::rule);
  column->addWidget(divider);
  column->addWidget(makeFooter());

  // A run may bring files without changing the list: rows follow its end.
  connect(&sync_, &SyncService::otherComputersChanged, this, &OtherComputersWindow::reload);
  connect(&sync_, &SyncService::runFinished, this, &OtherComputersWindow::reload);
  connect(&sync_, &SyncService::changed, this, &OtherComputersWindow::updateFooter);
  // "Synced 2 minutes ago" moves on while the window is open.
  clock_.setInterval(30'000);
  // At 30 seconds a tick, the age shown is at most about half a minute behind.
  connect(&clock_, &QTimer::timeout, this, &OtherComputersWindow::updateFooter);
  clock_.start();
  reload();
  updateFooter();
}

// Refreshes before showing. The position is set on the first call only, so later calls leave the
// window where the person moved it.
void OtherComputersWindow::present() {
  reload();
  updateFooter();
  if (!placed_) {
    placed_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->availableGeometry();
      // The middle of the screen less half the window: for an area of 1920 by 1040 at 0,0 the
      // centre is 959,519, and a 620 by 520 window goes to 649,259.
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  show();
  raise();
  activateWindow();
}

QWidget* OtherComputersWindow::makeEmptyState() {
  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("otherComputersEmpty"));
  auto* column = new QVBoxLayout(empty);
  column->setContentsMargins(32, 24, 32, 24);
  column->addStretch();
  auto* icon = new QLabel;
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(Symbols::icon("desktopcomputer", MakerPalette::muted.current()).pixmap(48, 48));
  column->addWidget(icon);
  auto* title = new QLabel(tr("No captures from other computers"));
  title->setObjectName(QStringLiteral("emptyTitle"));
  title->setAlignment(Qt::AlignCenter);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setWeight(QFont::DemiBold);
  title->setFont(big);
  paint(*title, QPalette::WindowText, MakerPalette::ink);
  column->addWidget(title);
  // Left blank here; updateFooter() fills it in, as the words depend on whether sync is on.
  emptyDescription_ = SettingsForm::captionLabel(QString());
  emptyDescription_->setObjectName(QStringLiteral("emptyDescription"));
  emptyDescription_->setAlignment(Qt::AlignCenter);
  column->addWidget(emptyDescription_);
  column->addStretch();
  return empty;
}

QWidget* OtherComputersWindow::makeFooter() {
  auto* footer = new QWidget;
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(12, 8, 12, 8);
  status_ = SettingsForm::captionLabel(QString());
  status_->setObjectName(QStringLiteral("syncStatus"));
  row->addWidget(status_, 1);
  syncNow_ = new QPushButton(tr("Sync Now"));
  syncNow_->setObjectName(QStringLiteral("syncNow"));
  connect(syncNow_, &QPushButton::clicked, this, [this] { sync_.syncNow(); });
  row->addWidget(syncNow_);
  auto* settings = new QPushButton(tr("Sync Settings\u2026"));
  settings->setObjectName(QStringLiteral("syncSettings"));
  // Called unchecked, so the constructor must be given a function that is set.
  connect(settings, &QPushButton::clicked, this, [this] { showSettings_(); });
  row->addWidget(settings);
  return footer;
}

// Builds one row from the capture's data as it is now. A row doesn't change afterwards: once the
// file has arrived, reload() makes a new one with the buttons in place of the note.
QWidget* OtherComputersWindow::makeRow(const SyncedCapture& capture) {
  auto* rowWidget = new QWidget;
  rowWidget->setObjectName(QStringLiteral("otherComputerRow"));
  rowWidget->setProperty("captureId", QString::fromStdString(capture.id.string()));
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(8);

  const bool recording = capture.kind == CaptureKind::recording;
  auto* kind = new QLabel;
  kind->setObjectName(QStringLiteral("kind"));
  kind->setProperty("symbol", QString::fromLatin1(recording ? "film" : "photo"));
  kind->setAccessibleName(recording ? tr("Recording") : tr("Screenshot"));
  kind->setPixmap(Symbols::icon(recording ? "film" : "photo", MakerPalette::accent.current()).pixmap(18, 18));
  kind->setFixedWidth(22);
  kind->setAlignment(Qt::AlignCenter);
  row->addWidget(kind);

  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  auto* name = new QLabel(QString::fromStdString(capture.name));
  name->setObjectName(QStringLiteral("name"));
  // A name from another computer is shown letter for letter, not as rich text.
  name->setTextFormat(Qt::PlainText);
  paint(*name, QPalette::WindowText, MakerPalette::ink);
  text->addWidget(name);
  // Seconds with a fraction become whole milliseconds: 1.5 s gives 1500.
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(capture.date.secondsSince1970 * 1000));
  auto* detail = caption(tr("%1, %2 \u00d7 %3")
                             .arg(QLocale().toString(when, QLocale::ShortFormat))
                             .arg(capture.pixelWidth)
                             .arg(capture.pixelHeight));
  detail->setObjectName(QStringLiteral("detail"));
  text->addWidget(detail);
  row->addLayout(text, 1);

  // The file may not have been downloaded yet; then the row names the computer that has it.
  if (auto file = sync_.localFile(capture)) {
    auto* open = new QPushButton(tr("Open"));
    open->setObjectName(QStringLiteral("open"));
    // The handlers keep the id or the path by value, as the capture referred to belongs to the
    // service's list, which may change before the click.
    connect(open, &QPushButton::clicked, this, [this, id = capture.id] { sync_.open(id); });
    row->addWidget(open);
    auto* copy = new QPushButton(tr("Copy"));
    copy->setObjectName(QStringLiteral("copy"));
    connect(copy, &QPushButton::clicked, this, [this, file = *file] { clipboard_.copyFile(file); });
    row->addWidget(copy);
    auto* reveal = new QToolButton;
    reveal->setObjectName(QStringLiteral("reveal"));
    Symbols::apply(*reveal, "folder", tr("Show in Folder"));
    reveal->setAutoRaise(true);
    connect(reveal, &QToolButton::clicked, this, [this, id = capture.id] { sync_.reveal(id); });
    row->addWidget(reveal);
  } else {
    auto* elsewhere = caption(tr("File on %1").arg(QString::fromStdString(capture.deviceName)));
    elsewhere->setObjectName(QStringLiteral("fileOn"));
    row->addWidget(elsewhere);
  }
  return rowWidget;
}

void OtherComputersWindow::reload() {
  const std::vector<SyncedCapture>& captures = sync_.otherComputers();
  // Deleting a layout item doesn't delete its widget, so the two are handled apart; the stretch at
  // the end has no widget and just goes.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    // Out of the window at once; deleted later, as a click on it may still be under way.
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  // One group per computer, in the order of its newest capture; the list is
  // newest first, so each group is too.
  std::vector<std::string> computers;
  // Captures from B, A, B give the groups B and A: a name is added only when first met.
  for (const SyncedCapture& capture : captures)
    if (std::find(computers.begin(), computers.end(), capture.deviceName) == computers.end())
      computers.push_back(capture.deviceName);
  for (const std::string& computer : computers) {
    auto* heading = new QLabel(QString::fromStdString(computer));
    heading->setObjectName(QStringLiteral("computer"));
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    paint(*heading, QPalette::WindowText, MakerPalette::muted);
    // The rows were emptied above, so a count of 0 means the first heading, which gets less room
    // on top than later ones.
    heading->setContentsMargins(4, rows_->count() == 0 ? 4 : 14, 4, 2);
    rows_->addWidget(heading);
    for (const SyncedCapture& capture : captures)
      if (capture.deviceName == computer) rows_->addWidget(makeRow(capture));
  }
  // Takes up the spare height, so a short list stays at the top.
  rows_->addStretch();
  stack_->setCurrentIndex(captures.empty() ? 0 : 1);
}

void OtherComputersWindow::updateFooter() {
  const bool live = sync_.preferences().enabled && sync_.hasServer();
  // An empty list has two kinds of reason: sync is set up but nothing has come yet, or it is off
  // or has no server. The hint tells which.
  emptyDescription_->setText(
      live ? tr("Captures you take on your other computers show up here after they sync.")
           : tr("Turn on sync and History list in Settings, General, on this computer and your other computers."));
  status_->setText(QString::fromStdString(sync_.status().text(now_())));
  syncNow_->setEnabled(sync_.preferences().enabled && sync_.hasServer() && !sync_.syncing());
}

}  // namespace pictrove
