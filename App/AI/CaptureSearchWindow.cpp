/*
 * Keeps a list of captures in step with a search field. Typing, a changed history, preference or
 * index, and showing the window all lead to search(), which hands the query to the searcher under
 * a new number; the answer comes back to showHits(), which replaces the hits and the rows
 * together. A row holds only its position in the hits, so painting, clicking and the context menu
 * look the hit up again and check the bounds. Opening a hit goes on to the history service, by the
 * kind of capture.
 */
#include "App/AI/CaptureSearchWindow.h"
#include "App/History/HistoryService.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/AI/AnswerPanel.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/AppState.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

constexpr int hitRole = Qt::UserRole;

// One row: the kind's symbol, the title, the snippet when there is one and
// the file name with the date.
class HitDelegate final : public QStyledItemDelegate {
 public:
  // The window is the parent because a list does not take ownership of its delegate.
  HitDelegate(CaptureSearchWindow& window, std::function<std::optional<std::string>(std::size_t)> snippet)
      : QStyledItemDelegate(&window), window_(window), snippet_(std::move(snippet)) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QFontMetrics title(option.font), small(SettingsForm::captionFont());
    // Has to leave room for what paint() draws. With a title 20 high and small text 15 high, a row
    // is 4 + 20 + 2 + 15 + 8 = 49, and a snippet adds 2 + 30 to make 81. paint() uses 43 or 75 of
    // that, counting the 6 it leaves above the title.
    int height = 4 + title.height() + 2 + small.height();
    if (snippet(index)) height += 2 + 2 * small.height();
    return {option.rect.width(), height + 8};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const std::size_t at = std::size_t(index.data(hitRole).toULongLong());
    if (at >= window_.hits().size()) return;
    const HistoryEntry& entry = window_.hits()[at].entry;
    // The painter is shared by the rows, so its pen and font are put back at the end.
    painter->save();
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, MakerPalette::selection.current());
    else if (option.state & QStyle::State_MouseOver) painter->fillRect(option.rect, MakerPalette::row.current());
    QRect r = option.rect.adjusted(8, 6, -8, -2);
    const char* symbol = entry.kind == CaptureKind::recording ? "film" : "photo";
    Symbols::icon(symbol, MakerPalette::accent.current()).paint(painter, QRect(r.left(), r.top(), 20, 20));
    r.setLeft(r.left() + 30);
    const QFont small = SettingsForm::captionFont();
    const QFontMetrics titleMetrics(option.font), smallMetrics(small);
    painter->setPen(MakerPalette::ink.current());
    painter->setFont(option.font);
    painter->drawText(QRect(r.left(), r.top(), r.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(window_.title(entry), Qt::ElideRight, r.width()));
    int y = r.top() + titleMetrics.height() + 2;
    painter->setFont(small);
    if (auto text = snippet(index)) {
      painter->setPen(MakerPalette::body.current());
      // Two lines are reserved, as in sizeHint(); longer text is clipped at the box.
      QRect box(r.left(), y, r.width(), 2 * smallMetrics.height());
      painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(*text));
      y += box.height() + 2;
    }
    painter->setPen(MakerPalette::muted.current());
    // Cut in the middle so that the date at the end stays readable.
    painter->drawText(QRect(r.left(), y, r.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(CaptureSearchWindow::metaLine(entry), Qt::ElideMiddle, r.width()));
    painter->restore();
  }

 private:
  std::optional<std::string> snippet(const QModelIndex& index) const {
    return snippet_(std::size_t(index.data(hitRole).toULongLong()));
  }

  CaptureSearchWindow& window_;
  std::function<std::optional<std::string>(std::size_t)> snippet_;
};

}  // namespace

CaptureSearchWindow::CaptureSearchWindow(HistoryService& history, AppState& state, AIController& ai,
                                         std::function<void(const std::filesystem::path&)> reveal)
    : QWidget(nullptr, Qt::Window), history_(history), state_(state), ai_(ai), reveal_(std::move(reveal)) {
  setObjectName(QStringLiteral("captureSearchWindow"));
  setWindowTitle(tr("Search Captures"));
  CloseKeys::install(*this);
  setMinimumSize(420, 320);
  resize(560, 480);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, MakerPalette::paper.current());
  colours.setColor(QPalette::Base, MakerPalette::paper.current());
  colours.setColor(QPalette::Highlight, MakerPalette::selection.current());
  setPalette(colours);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(12, 12, 12, 12);
  header->setSpacing(8);
  auto* glass = new QLabel;
  glass->setPixmap(Symbols::icon("magnifyingglass", MakerPalette::muted.current()).pixmap(18, 18));
  header->addWidget(glass);
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("searchField"));
  field_->setFrame(false);
  field_->setPlaceholderText(tr("Search recent captures"));
  QFont large = field_->font();
  large.setPointSizeF(large.pointSizeF() * 1.25);
  field_->setFont(large);
  header->addWidget(field_, 1);
  layout->addLayout(header);

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  layout->addWidget(divider);

  stack_ = new QStackedWidget;
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("hits"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // Rows with a snippet are taller than rows without.
  list_->setUniformItemSizes(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The callback reads the hits when a row is measured or painted, so it needs no renewal when
  // they are replaced.
  list_->setItemDelegate(new HitDelegate(*this, [this](std::size_t at) -> std::optional<std::string> {
    if (at >= hits_.size()) return std::nullopt;
    return hits_[at].snippet;
  }));
  // The list has to be page 0 and the empty page, added below, page 1: showHits() picks them by
  // number.
  stack_->addWidget(list_);

  auto* empty = new QWidget;
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->addStretch(1);
  auto* emptySymbol = new QLabel;
  emptySymbol->setPixmap(Symbols::icon("magnifyingglass", MakerPalette::muted.current()).pixmap(40, 40));
  emptySymbol->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(emptySymbol);
  emptyTitle_ = new QLabel;
  emptyTitle_->setObjectName(QStringLiteral("emptyTitle"));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  QFont bold = emptyTitle_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  emptyTitle_->setFont(bold);
  emptyLayout->addWidget(emptyTitle_);
  emptyDescription_ = SettingsForm::captionLabel(QString(), MakerPalette::muted);
  emptyDescription_->setObjectName(QStringLiteral("emptyDescription"));
  emptyDescription_->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(emptyDescription_);
  emptyLayout->addStretch(1);
  stack_->addWidget(empty);
  layout->addWidget(stack_, 1);

  footnote_ = SettingsForm::captionLabel(
      tr("Only file names are searched. Turn on Search recent captures by their text in Settings, AI."));
  footnote_->setObjectName(QStringLiteral("footnote"));
  footnote_->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(footnote_);
  footnote_->setVisible(!state_.preferences().ai.search);

  connect(field_, &QLineEdit::textChanged, this, &CaptureSearchWindow::search);
  connect(field_, &QLineEdit::returnPressed, this, &CaptureSearchWindow::openFirst);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const std::size_t at = std::size_t(item->data(hitRole).toULongLong());
    if (at >= hits_.size()) return;
    // Copied, because an answer that arrives in the course of opening would replace the hits and
    // leave a reference dangling.
    const HistoryEntry entry = hits_[at].entry;
    open(entry);
  });
  connect(list_, &QListWidget::customContextMenuRequested, this, &CaptureSearchWindow::contextMenu);
  connect(&history_, &HistoryService::historyChanged, this, &CaptureSearchWindow::search);
  // Turning text search on or off changes what matches, not just the footnote, so the query runs
  // again.
  connect(&state_, &AppState::preferencesChanged, this, [this] {
    footnote_->setVisible(!state_.preferences().ai.search);
    search();
  });
  connect(&ai_, &AIController::indexChanged, this, &CaptureSearchWindow::search);
}

CaptureSearchWindow::~CaptureSearchWindow() = default;

CaptureSearchWindow& CaptureSearchWindow::show(AIController& ai) {
  // A reference to the controller's own pointer, so a window made here is kept and the next call
  // finds it.
  std::unique_ptr<CaptureSearchWindow>& window = ai.windows().search;
  const bool made = !window;
  if (made) window = std::make_unique<CaptureSearchWindow>(ai.history(), ai.state(), ai, ai.hooks().reveal);
  // Pruning before the window is shown puts it ahead of the search that showEvent() starts.
  ai.history().pruneHistory();
  // Centred when made; where the person left it afterwards.
  if (made) bringUp(*window);
  else {
    // The static show() of this class hides the one of QWidget, hence the qualified call.
    window->QWidget::show();
    window->raise();
    window->activateWindow();
  }
  // showEvent() doesn't run for a window that is already visible, so the focus is set here too.
  window->field_->setFocus();
  return *window;
}

void CaptureSearchWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  field_->setFocus();
  search();
}

void CaptureSearchWindow::search() {
  // A hidden window searches when it comes back.
  if (!isVisible()) return;
  // Typing "a" and then "ab" might give searches 1 and 2. If answer 1 still arrives, its number
  // differs from asked_ and it is dropped; awaiting_ stays at 2, so isSearching() remains true
  // until answer 2.
  const std::uint64_t number = ++asked_;
  awaiting_ = number;
  std::string query = field_->text().toStdString();
  // Every hit comes with its snippet; a search still waiting for its turn
  // when the next key is typed is skipped.
  searching_.cancel();
  searching_ = ai_.searcher().search(query, CaptureSearchIndex::everyHit,
                                             [this, number, query](std::vector<SearchHit> hits) {
                                               // An answer to an earlier query is dropped.
                                               if (number != asked_) return;
                                               // Cleared before showHits(), whose signal may lead a
                                               // listener to ask isSearching().
                                               awaiting_.reset();
                                               // showHits() words its empty page by the query that
                                               // was answered, so this has to be set first.
                                               shownQuery_ = query;
                                               showHits(std::move(hits));
                                             });
}

void CaptureSearchWindow::showHits(std::vector<SearchHit> hits) {
  hits_ = std::move(hits);
  list_->clear();
  for (std::size_t i = 0; i < hits_.size(); ++i) {
    // Giving the list to the constructor appends the item and hands over its ownership.
    auto* item = new QListWidgetItem(list_);
    item->setData(hitRole, qulonglong(i));
    // The delegate draws the title itself and the item has no text, so assistive tools get it from
    // here.
    item->setData(Qt::AccessibleTextRole, title(hits_[i].entry));
  }
  if (hits_.empty()) {
    // No hits for an empty query is taken to mean that there are no captures; spaces count as
    // typed text.
    const bool typed = !shownQuery_.empty();
    emptyTitle_->setText(typed ? tr("No matches") : tr("No recent captures"));
    emptyDescription_->setText(typed ? tr("Try another word.") : tr("Captures show up here once they are saved."));
    stack_->setCurrentIndex(1);
  } else {
    stack_->setCurrentIndex(0);
  }
  ++answersShown_;
  Q_EMIT hitsShown();
}

QString CaptureSearchWindow::title(const HistoryEntry& entry) const {
  if (const auto name = ai_.index().smartName(entry.path)) return QString::fromStdString(*name);
  return QString::fromStdString(entry.fileName());
}

QString CaptureSearchWindow::metaLine(const HistoryEntry& entry) {
  // Seconds become whole milliseconds, 90 giving 90000; the date shows in local time and the
  // locale's short form.
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(entry.date.secondsSince1970 * 1000));
  return QString::fromStdString(entry.fileName()) + QStringLiteral(", ") +
         QLocale().toString(date, QLocale::ShortFormat);
}

void CaptureSearchWindow::open(const HistoryEntry& entry) {
  if (entry.kind == CaptureKind::recording) history_.openInDefaultApp(entry);
  else history_.edit(entry);
}

void CaptureSearchWindow::reveal(const HistoryEntry& entry) {
  // Calling an empty std::function would throw, so without a callback nothing happens.
  if (reveal_) reveal_(entry.path);
}

void CaptureSearchWindow::openFirst() {
  // The list as it is on screen, even while a newer answer is on its way.
  if (!hits_.empty()) open(HistoryEntry(hits_.front().entry));
}

void CaptureSearchWindow::contextMenu(const QPoint& at) {
  // The position is in viewport coordinates, as itemAt() expects; below the last row there is no
  // item and no menu.
  QListWidgetItem* item = list_->itemAt(at);
  if (item == nullptr) return;
  const std::size_t index = std::size_t(item->data(hitRole).toULongLong());
  if (index >= hits_.size()) return;
  // exec() runs its own event loop, in which a new answer can replace the hits; the copy keeps the
  // actions on the capture that was clicked.
  const HistoryEntry entry = hits_[index].entry;
  QMenu menu(this);
  menu.addAction(tr("Open"), this, [this, entry] { open(entry); });
  menu.addAction(tr("Show in Folder"), this, [this, entry] { reveal(entry); });
  menu.exec(list_->viewport()->mapToGlobal(at));
}

}  // namespace pictrove
