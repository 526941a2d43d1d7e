/*
 * Shows the capture history as a grid of tiles that can be filtered and searched, with pairing,
 * usage and clearing in the footer and captures of other computers in a list above it. A change of
 * the history runs `historyChanged`, which lists the entries anew, refreshes the texts and
 * measures disk use; a change of preferences does the first two. Listing ends in `showListed`, at
 * once or when an asynchronous search answers, and that fills the model or turns to the empty
 * page. Tile buttons, double clicks, Return and the tile menu's main actions meet in `perform`,
 * which hands them to the history service. Picks for a pair are kept as ids and looked up when
 * needed, so they outlast a new filter or search.
 */
#include "App/History/HistoryWindow.h"
#include "App/History/HistoryService.h"
#include "App/Recording/RecordingService.h"

#include <algorithm>
#include <set>

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/AI/AIController.h"
#include "App/History/HistoryListModel.h"
#include "App/History/HistoryThumbnails.h"
#include "App/History/HistoryTileDelegate.h"
#include "App/History/HistoryTileText.h"
#include "App/History/OtherComputerCaptures.h"
#include "App/Pairs/PairService.h"
#include "App/Repro/ReproController.h"
#include "Core/SendToAgent/AgentDestination.h"
#include "App/Shell/AppState.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/ShellWindows.h"
#include "App/Shell/Symbols.h"
#include "Core/Base/ByteCountText.h"
#include "Core/History/HistoryBrowser.h"
#include "Core/History/HistoryRetention.h"

namespace pictrove {

namespace {

constexpr int minColumn = 190, maxColumn = 260, columnGap = 14, rowGap = 16, padding = 16;

// Made without a parent: the layout it is added to gives it one, and with it an owner. The same
// goes for the widgets the make functions return.
QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

QLabel* mutedLabel(const QString& text = {}) {
  auto* label = new QLabel(text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, MakerPalette::muted.current());
  label->setPalette(palette);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  return label;
}

}  // namespace

// The order matters. The delegate keeps references to the model and the thumbnails, so these come
// first, and the closing call to `historyChanged` touches labels, buttons and lists from header to
// footer, so it must stay after the widgets are built.
HistoryWindow::HistoryWindow(Uses uses, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), uses_(std::move(uses)), hooks_(std::move(hooks)) {
  setWindowTitle(tr("History"));
  CloseKeys::install(*this);
  setObjectName(QStringLiteral("historyWindow"));
  setMinimumSize(560, 400);
  resize(860, 620);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, MakerPalette::paper.current());
  setPalette(palette);

  HistoryThumbnails::Options options;
  options.diskFolder = uses_.paths.cacheFolder / "thumbnails";
  thumbnails_ = new HistoryThumbnails(std::move(options), this);
  list_ = new HistoryListModel(this);
  delegate_ = new HistoryTileDelegate(*list_, *thumbnails_, uses_.paths, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(makeHeader());
  layout->addWidget(divider());
  content_ = new QStackedWidget;
  grid_ = new QListView;
  grid_->setObjectName(QStringLiteral("historyGrid"));
  grid_->setViewMode(QListView::IconMode);
  grid_->setMovement(QListView::Static);
  grid_->setResizeMode(QListView::Adjust);
  grid_->setWrapping(true);
  // Lets the view take one size for all tiles, which holds because the delegate's size hint
  // depends on width and font and not on the entry.
  grid_->setUniformItemSizes(true);
  // Clicks select nothing. They reach the delegate's `editorEvent`, and picking for a pair is kept
  // by this window instead.
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setFrameShape(QFrame::NoFrame);
  // Tracking and the hover attribute make the view follow a pointer with no button pressed. The
  // delegate relies on that for the mouse-over state that brings up its buttons.
  grid_->setMouseTracking(true);
  grid_->viewport()->setAttribute(Qt::WA_Hover);
  // A bar that came and went would change the viewport's width, and with it the columns, as the
  // number of tiles changes.
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Tiles can be dragged out, but the grid takes no drops.
  grid_->setDragEnabled(true);
  grid_->setDragDropMode(QAbstractItemView::DragOnly);
  grid_->setContentsMargins(padding, padding, padding, padding);
  grid_->setModel(list_);
  grid_->setItemDelegate(delegate_);
  grid_->setAutoFillBackground(false);
  grid_->viewport()->setAutoFillBackground(false);
  // The grid is page 0 and the empty state page 1. `showListed` turns to the latter by its number,
  // so keep this order.
  content_->addWidget(grid_);
  content_->addWidget(makeEmptyState());
  layout->addWidget(content_, 1);
  layout->addWidget(makeOtherComputers());
  layout->addWidget(divider());
  layout->addWidget(makeFooter());

  // The signal carries a row, good only for the list as it stands, so it is turned into an entry
  // right here.
  connect(delegate_, &HistoryTileDelegate::actionRequested, this,
          [this](int row, HistoryTileAction action) { perform(list_->entry(row), action); });
  connect(grid_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    const HistoryEntry& entry = list_->entry(index.row());
    perform(entry, entry.kind == CaptureKind::recording ? HistoryTileAction::open : HistoryTileAction::edit);
  });
  connect(grid_, &QWidget::customContextMenuRequested, this, &HistoryWindow::showMenu);
  // Asked for each tile painted; with at most two picks a plain search will do.
  delegate_->isPicked = [this](const Uuid& id) {
    return std::find(pairPicks_.begin(), pairPicks_.end(), id) != pairPicks_.end();
  };
  delegate_->canPick = [this](const HistoryEntry& entry) { return canPick(entry); };
  connect(delegate_, &HistoryTileDelegate::pickRequested, this, [this](int row) { togglePick(list_->entry(row)); });
  connect(thumbnails_, &HistoryThumbnails::imageReady, list_, &HistoryListModel::refresh);
  // Loads waiting for tiles scrolled away are dropped once scrolling rests.
  visibleTimer_ = new QTimer(this);
  visibleTimer_->setSingleShot(true);
  visibleTimer_->setInterval(100);
  connect(visibleTimer_, &QTimer::timeout, this, &HistoryWindow::keepVisibleThumbnails);
  // Each scroll step starts the 100 ms anew, so the timer fires only after a pause. The overload
  // without an argument has to be named: `start(int)` would take the scroll position for an
  // interval.
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, visibleTimer_, qOverload<>(&QTimer::start));

  connect(&uses_.history, &HistoryService::historyChanged, this, &HistoryWindow::historyChanged);
  // Preferences decide whether text is searched, whether pairing is offered and what the summary
  // says of retention, so both list and texts are redone.
  connect(&uses_.state, &AppState::preferencesChanged, this, [this] {
    relist();
    updateTexts();
  });
  historyChanged();
}

HistoryWindow::~HistoryWindow() = default;

QWidget* HistoryWindow::makeHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 10, 12, 10);
  filters_ = new QButtonGroup(header);
  filters_->setExclusive(true);
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // The chosen filter is filled with the action colour, plain to see in a
  // light and in a dark palette alike.
  const QString segmentStyle =
      QStringLiteral(
          "QToolButton { color: %1; background: transparent; border: 1px solid %2; padding: 3px 10px; }"
          "QToolButton:checked { color: %3; background: %4; border-color: %4; }")
          .arg(MakerPalette::ink.current().name(), MakerPalette::rule.current().name(),
               MakerPalette::actionInk.current().name(), MakerPalette::action.current().name());
  for (const auto& c : EnumTraits<HistoryFilter>::cases) {
    auto* button = new QToolButton;
    button->setText(tr(std::string(title(c.value)).c_str()));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCheckable(true);
    button->setChecked(c.value == filter_);
    button->setObjectName(QStringLiteral("filter-") + QString::fromUtf8(c.raw.data(), qsizetype(c.raw.size())));
    button->setStyleSheet(segmentStyle);
    // The filter's number serves as the button's id, which lets a click be turned back into a
    // filter and `setFilter` find its button.
    filters_->addButton(button, int(c.value));
    segments->addWidget(button);
  }
  // Comes from the user's clicks only, not from `setChecked`, so `setFilter` may check a button
  // without being called again.
  connect(filters_, &QButtonGroup::idClicked, this, [this](int id) { setFilter(HistoryFilter(id)); });
  row->addLayout(segments);
  row->addSpacing(12);

  auto* field = new QWidget;
  auto* inside = new QHBoxLayout(field);
  inside->setContentsMargins(8, 2, 4, 2);
  auto* glass = new QLabel;
  glass->setPixmap(Symbols::icon("magnifyingglass", MakerPalette::muted.current()).pixmap(16, 16));
  inside->addWidget(glass);
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("historySearch"));
  search_->setFrame(false);
  inside->addWidget(search_, 1);
  clearSearch_ = new QToolButton;
  clearSearch_->setObjectName(QStringLiteral("clearSearch"));
  clearSearch_->setAutoRaise(true);
  Symbols::apply(*clearSearch_, "xmark.circle.fill", tr("Clear the search"), tr("Clear the search"), {},
                 MakerPalette::muted.current());
  clearSearch_->hide();
  inside->addWidget(clearSearch_);
  row->addWidget(field, 1);

  // Also sent when code sets the text, so `setQuery` and the clear button list anew by this same
  // path.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clearSearch_->setVisible(!text.isEmpty());
    relist();
  });
  connect(search_, &QLineEdit::returnPressed, this, &HistoryWindow::openFirst);
  connect(clearSearch_, &QToolButton::clicked, search_, &QLineEdit::clear);
  return header;
}

QWidget* HistoryWindow::makeEmptyState() {
  auto* empty = new QWidget;
  auto* column = new QVBoxLayout(empty);
  // This stretch and the one at the end share the free height, which keeps icon, title and
  // description in the middle.
  column->addStretch();
  emptyIcon_ = new QLabel;
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyTitle_ = new QLabel;
  emptyTitle_->setObjectName(QStringLiteral("emptyTitle"));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  QFont big = emptyTitle_->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setWeight(QFont::DemiBold);
  emptyTitle_->setFont(big);
  emptyDescription_ = mutedLabel();
  emptyDescription_->setObjectName(QStringLiteral("emptyDescription"));
  emptyDescription_->setAlignment(Qt::AlignCenter);
  emptyDescription_->setWordWrap(true);
  column->addWidget(emptyIcon_);
  column->addWidget(emptyTitle_);
  column->addWidget(emptyDescription_);
  column->addStretch();
  return empty;
}

QWidget* HistoryWindow::makeOtherComputers() {
  otherSection_ = new QWidget;
  otherSection_->setObjectName(QStringLiteral("otherComputers"));
  auto* column = new QVBoxLayout(otherSection_);
  column->setContentsMargins(12, 6, 12, 6);
  auto* heading = new QLabel(tr("Captures on Other Computers"));
  QFont bold = heading->font();
  bold.setWeight(QFont::DemiBold);
  heading->setFont(bold);
  column->addWidget(heading);
  otherList_ = new QListWidget;
  otherList_->setMaximumHeight(140);
  otherList_->setContextMenuPolicy(Qt::CustomContextMenu);
  column->addWidget(otherList_);
  // Looks the capture up at the time of the click, by row, and returns a copy. Empty when there is
  // no source, when the row is -1 or when the captures have become fewer since the list was
  // filled.
  auto captureAt = [this](int row) -> std::optional<SyncedCapture> {
    OtherComputerCaptures* others = uses_.otherComputers;
    if (!others) return std::nullopt;
    std::vector<SyncedCapture> captures = others->captures();
    if (row < 0 || std::size_t(row) >= captures.size()) return std::nullopt;
    return captures[std::size_t(row)];
  };
  connect(otherList_, &QListWidget::itemActivated, this, [this, captureAt](QListWidgetItem* item) {
    auto capture = captureAt(otherList_->row(item));
    OtherComputerCaptures* others = uses_.otherComputers;
    // A capture found means `others` isn't null, as `captureAt` answers nothing without it.
    // Captures whose file isn't on this computer do nothing when activated.
    if (capture && others->localFile(*capture)) others->open(*capture);
  });
  connect(otherList_, &QWidget::customContextMenuRequested, this, [this, captureAt](const QPoint& at) {
    // Over empty space there is no item, its row is -1 and no menu opens.
    auto capture = captureAt(otherList_->row(otherList_->itemAt(at)));
    if (!capture || !uses_.otherComputers->localFile(*capture)) return;
    QMenu menu(this);
    menu.addAction(tr("Open"), this, [this, c = *capture] { uses_.otherComputers->open(c); });
    menu.addAction(tr("Show in Folder"), this, [this, c = *capture] { uses_.otherComputers->reveal(c); });
    menu.exec(otherList_->viewport()->mapToGlobal(at));
  });
  otherSection_->hide();
  return otherSection_;
}

QWidget* HistoryWindow::makeFooter() {
  auto* footer = new QWidget;
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(12, 8, 12, 8);
  summary_ = mutedLabel();
  summary_->setObjectName(QStringLiteral("historySummary"));
  row->addWidget(summary_);
  historyOff_ = new QLabel(tr("History is off."));
  historyOff_->setObjectName(QStringLiteral("historyOff"));
  QPalette warning = historyOff_->palette();
  warning.setColor(QPalette::WindowText, MakerPalette::warning.current());
  historyOff_->setPalette(warning);
  historyOff_->setFont(summary_->font());
  row->addWidget(historyOff_);
  row->addStretch();
  pairControls_ = new QWidget;
  pairControls_->setObjectName(QStringLiteral("pairControls"));
  auto* pairRow = new QHBoxLayout(pairControls_);
  pairRow->setContentsMargins(0, 0, 0, 0);
  pairHint_ = mutedLabel(tr("Ctrl-click another screenshot to pair."));
  pairHint_->setObjectName(QStringLiteral("pairHint"));
  pairRow->addWidget(pairHint_);
  pairButton_ = new QPushButton(tr("Pair\u2026"));
  pairButton_->setObjectName(QStringLiteral("pairButton"));
  pairButton_->setToolTip(tr("Put these two screenshots side by side, before and after"));
  pairButton_->setDefault(false);
  connect(pairButton_, &QPushButton::clicked, this, &HistoryWindow::pairPicked);
  pairRow->addWidget(pairButton_);
  clearPicksButton_ = new QPushButton(tr("Clear"));
  clearPicksButton_->setObjectName(QStringLiteral("clearPicks"));
  clearPicksButton_->setToolTip(tr("Unpick both screenshots"));
  connect(clearPicksButton_, &QPushButton::clicked, this, &HistoryWindow::clearPicks);
  pairRow->addWidget(clearPicksButton_);
  row->addWidget(pairControls_);
  otherButton_ = new QPushButton(tr("Captures on Other Computers\u2026"));
  otherButton_->setObjectName(QStringLiteral("otherComputersButton"));
  // Hidden until `updateOtherComputers` finds the captures available.
  otherButton_->hide();
  connect(otherButton_, &QPushButton::clicked, this, [this] {
    if (OtherComputerCaptures* others = uses_.otherComputers) others->showWindow();
  });
  row->addWidget(otherButton_);
  auto* settings = new QPushButton(tr("History Settings\u2026"));
  settings->setObjectName(QStringLiteral("historySettings"));
  connect(settings, &QPushButton::clicked, this, [this] { hooks_.showSettings(SettingsTab::general); });
  row->addWidget(settings);
  clearButton_ = new QPushButton(tr("Clear History\u2026"));
  clearButton_->setObjectName(QStringLiteral("clearHistory"));
  connect(clearButton_, &QPushButton::clicked, this, &HistoryWindow::askToClear);
  row->addWidget(clearButton_);
  return footer;
}

// Shrinks the wanted size to the space there is, but not below `least`, and centres it. The
// minimum wins over the screen: with 500 available and 560 the least, the width is 560 and the
// offset max(0, -30) = 0, so the window starts at the left edge and runs over the right one. Half
// of frameRoom stays free above.
QRect HistoryWindow::firstFrame(const QRect& available, QSize wanted, QSize least) {
  const QSize fits(std::max(least.width(), std::min(wanted.width(), available.width() - frameRoom / 2)),
                   std::max(least.height(), std::min(wanted.height(), available.height() - frameRoom)));
  const int x = available.left() + std::max(0, (available.width() - fits.width()) / 2);
  const int y = available.top() + frameRoom / 2 + std::max(0, (available.height() - fits.height() - frameRoom) / 2);
  return QRect(QPoint(x, y), fits);
}

void HistoryWindow::bringForward() {
  // Placed on the first call only; later calls leave the window where the user has put it.
  if (!placed_) {
    placed_ = true;
    // Centred on the screen with the pointer, and no larger than the part of
    // it windows may take, with room for the window manager's title bar.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // No screen is found where the pointer lies outside them all.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) setGeometry(firstFrame(screen->availableGeometry(), size(), minimumSize()));
  }
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

// Each showing puts the cursor in the search field and computes the columns again, now that the
// viewport has its real width.
void HistoryWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  search_->setFocus();
  layOutGrid();
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOutGrid();
}

void HistoryWindow::layOutGrid() {
  // Adaptive columns, each 190 to 260 wide.
  int available = std::max(minColumn, grid_->viewport()->width() - 2 * padding);
  // n columns need only n - 1 gaps, so one gap is added before dividing. A viewport 828 wide
  // leaves 796, (796 + 14) / 204 gives 3 columns, and each is (796 - 28) / 3 = 256 wide. Past 260
  // a column stops growing.
  int columns = std::max(1, (available + columnGap) / (minColumn + columnGap));
  int width = std::min(maxColumn, (available - (columns - 1) * columnGap) / columns);
  // Set before the grid size, which makes the view lay its items out again and should find the new
  // width in the size hint.
  delegate_->setTileWidth(width);
  grid_->setGridSize(QSize(width + columnGap, HistoryTileDelegate::tileHeight(grid_->font()) + rowGap));
  // A new layout can bring other tiles into view, as scrolling does.
  visibleTimer_->start();
}

// Finds the tiles on screen by probing points half a cell apart; a tile hit more than once counts
// once in the set. With cells 270 x 227 the columns probed are 135, 270, 405 and so on, and y
// starts at 113 - 227 = -114. Clamping moves points above or below the viewport onto its edge,
// which catches rows that are partly scrolled out.
void HistoryWindow::keepVisibleThumbnails() {
  std::set<Uuid> wanted;
  QRect view = grid_->viewport()->rect();
  QSize cell = grid_->gridSize();
  // Without a grid size the steps below would be 0 and the loops would not end.
  if (cell.isEmpty()) return;
  for (int y = view.top() + cell.height() / 2 - cell.height(); y < view.bottom() + cell.height(); y += cell.height() / 2)
    for (int x = cell.width() / 2; x < view.right(); x += cell.width() / 2) {
      QModelIndex at = grid_->indexAt(QPoint(x, std::clamp(y, view.top(), view.bottom())));
      if (at.isValid()) wanted.insert(list_->entry(at.row()).id);
    }
  thumbnails_->keepOnly(wanted);
}

void HistoryWindow::setFilter(HistoryFilter filter) {
  filter_ = filter;
  // Needed when code sets the filter; after a click the button is checked already.
  if (QAbstractButton* button = filters_->button(int(filter))) button->setChecked(true);
  relist();
}

QString HistoryWindow::query() const { return search_->text(); }
// The search follows from the field's `textChanged`. Setting the text it already has sends no
// signal and lists nothing.
void HistoryWindow::setQuery(const QString& query) { search_->setText(query); }
const HistoryRows& HistoryWindow::entries() const { return list_->entries(); }

void HistoryWindow::historyChanged() {
  relist();
  updateTexts();
  measureUsage();
}

void HistoryWindow::relist() {
  const CapturePreferences& preferences = uses_.state.preferences();
  // Shared ownership matters here: the listed entries are plain pointers into this history, and
  // `HistoryRows` holds it along with them, so they stay good if the service moves on to a newer
  // one.
  std::shared_ptr<const CaptureHistory> history = uses_.history.sharedHistory();
  const std::string query = search_->text().toStdString();
  // Counts each listing, the direct ones included. If "lo" was number 7 and "log" is 8, an answer
  // still arriving for 7 no longer matches `listings_`, so it can't replace the newer result even
  // if the cancel came too late.
  const std::uint64_t number = ++listings_;
  listing_.cancel();
  // With AI search the index's text is read too, away from this thread;
  // the list shows the answer when it comes. Without it only names are
  // searched, here.
  if (preferences.ai.search && !CaptureSearchIndex::normalize(query).empty()) {
    AIController& ai = uses_.ai;
    // Runs on each such search, so the connection has to be unique or one change of the index
    // would list many times over. Qt can tell duplicates only for member functions, which is why
    // this is no lambda.
    connect(&ai, &AIController::indexChanged, this, &HistoryWindow::relist, Qt::UniqueConnection);
    listing_ = ai.searcher().list(history, filter_, query,
                                  [this, number, history](std::vector<const HistoryEntry*> listed) {
                                    // An answer to an earlier query is dropped.
                                    if (number == listings_) showListed(HistoryRows(history, std::move(listed)));
                                  });
    // The previous list stays up until the answer comes.
    return;
  }
  std::vector<const HistoryEntry*> listed = HistoryBrowser::listed(history->entries, filter_, query, nullptr);
  showListed(HistoryRows(std::move(history), std::move(listed)));
}

// Takes the rows of either kind of search. The model is set even when there are none, so no old
// tiles remain behind the empty page.
void HistoryWindow::showListed(HistoryRows rows) {
  const CapturePreferences& preferences = uses_.state.preferences();
  list_->setEntries(std::move(rows));
  search_->setPlaceholderText(preferences.ai.search ? tr("Search names and text") : tr("Search names"));
  bool searching = !search_->text().isEmpty();
  if (!list_->entries().empty()) {
    content_->setCurrentWidget(grid_);
    return;
  }
  content_->setCurrentIndex(1);
  emptyIcon_->setPixmap(
      Symbols::icon(searching ? "magnifyingglass" : "clock.arrow.circlepath", MakerPalette::muted.current())
          .pixmap(48, 48));
  // Three cases in this order: a search without matches, a history with entries that the filter
  // leaves out, and a history with no entries.
  if (searching) emptyTitle_->setText(tr("No matches"));
  else if (!uses_.history.history().entries.empty()) emptyTitle_->setText(tr("Nothing here yet"));
  else emptyTitle_->setText(tr("No captures yet"));
  if (searching)
    emptyDescription_->setText(preferences.ai.search
                                   ? tr("Try another word.")
                                   : tr("Try another word. To search the text in screenshots, turn on Search recent "
                                        "captures by their text in Settings, AI."));
  else
    emptyDescription_->setText(preferences.keepHistory
                                   ? tr("Screenshots and recordings show up here as you take them.")
                                   : tr("Turn on Keep a history of captures in Settings, General."));
}

// Counts the whole history, not the filtered list, and shows the disk use last measured, so
// `measureUsage` calls it again once its figure arrives.
void HistoryWindow::updateTexts() {
  std::size_t count = uses_.history.history().entries.size();
  QString usage = QString::fromStdString(ByteCountText::file(usage_));
  QString retention = QString::fromStdString(HistoryRetention(uses_.state.preferences()).summary());
  summary_->setText(count == 1 ? tr("1 capture, %1. %2").arg(usage, retention)
                               : tr("%1 captures, %2. %3").arg(QLocale().toString(qulonglong(count)), usage, retention));
  historyOff_->setVisible(!uses_.state.preferences().keepHistory);
  clearButton_->setEnabled(count > 0);
  updatePairControls();
  updateOtherComputers();
}

bool HistoryWindow::canPick(const HistoryEntry& entry) const {
  return uses_.state.preferences().beforeAfterPairs && entry.kind == CaptureKind::screenshot;
}

// Takes a pick back or adds one, and holds at most two by dropping the oldest: with A and B
// picked, picking C leaves B and C.
void HistoryWindow::togglePick(const HistoryEntry& entry) {
  auto found = std::find(pairPicks_.begin(), pairPicks_.end(), entry.id);
  if (found != pairPicks_.end()) {
    pairPicks_.erase(found);
  } else {
    pairPicks_.push_back(entry.id);
    if (pairPicks_.size() > 2) pairPicks_.erase(pairPicks_.begin());
  }
  updatePairControls();
  // Picks aren't part of the model, so no change of data redraws the tiles; the viewport is asked
  // to.
  grid_->viewport()->update();
}

// Returns copies in the order of picking, since the outer loop runs over the picks. An entry
// deleted since it was picked is left out, so the result can be shorter than `pairPicks_`.
std::vector<HistoryEntry> HistoryWindow::resolvedPicks() const {
  // Against the whole history, not only what the filter lists.
  std::vector<HistoryEntry> out;
  for (const Uuid& id : pairPicks_)
    for (const HistoryEntry& entry : uses_.history.history().entries)
      if (entry.id == id) out.push_back(entry);
  return out;
}

// One pick shows the hint, two show the Pair button, and Clear comes with either. With none, or
// with pairing turned off, the whole group is hidden.
void HistoryWindow::updatePairControls() {
  std::vector<HistoryEntry> picks = resolvedPicks();
  pairControls_->setVisible(uses_.state.preferences().beforeAfterPairs && !picks.empty());
  pairHint_->setVisible(picks.size() == 1);
  pairButton_->setVisible(picks.size() == 2);
}

void HistoryWindow::pairPicked() {
  std::vector<HistoryEntry> picks = resolvedPicks();
  if (picks.size() != 2) return;
  // The picks were copied above, so they can be cleared before the pair is opened.
  clearPicks();
  uses_.pairs.pair(picks[0], picks[1]);
}

void HistoryWindow::clearPicks() {
  pairPicks_.clear();
  updatePairControls();
  grid_->viewport()->update();
}

// Serves as the observer's callback too. The flag makes it register once; without it each call
// would add another observer.
void HistoryWindow::updateOtherComputers() {
  OtherComputerCaptures* others = uses_.otherComputers;
  if (others && !observingOthers_) {
    observingOthers_ = true;
    others->observe(this, [this] { updateOtherComputers(); });
  }
  bool available = others && others->available();
  otherButton_->setVisible(available);
  // The pointer is followed only when `available` is true, which already means it isn't null.
  std::vector<SyncedCapture> captures = available ? others->captures() : std::vector<SyncedCapture>{};
  otherSection_->setVisible(!captures.empty());
  // Filled anew in the order of `captures()`. `captureAt` takes a row as an index into that order,
  // so the list must not be sorted or filtered here.
  otherList_->clear();
  for (const SyncedCapture& capture : captures) {
    QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(capture.date.secondsSince1970 * 1000));
    QString line = QString::fromStdString(capture.name) + QStringLiteral(" \u2014 ") +
                   QLocale().toString(when, QLocale::ShortFormat) + QStringLiteral(", ");
    line += others->localFile(capture) ? QString::fromStdString(capture.deviceName)
                                       : tr("File on %1").arg(QString::fromStdString(capture.deviceName));
    auto* item = new QListWidgetItem(
        Symbols::icon(capture.kind == CaptureKind::recording ? "film" : "photo", MakerPalette::accent.current()), line);
    otherList_->addItem(item);
  }
}

void HistoryWindow::measureUsage() {
  std::vector<std::pair<Uuid, std::optional<std::string>>> files;
  files.reserve(uses_.history.history().entries.size());
  for (const HistoryEntry& entry : uses_.history.history().entries) files.emplace_back(entry.id, entry.copyPath);
  // Measures again only when ids or copy paths differ, so a change such as a new name costs no
  // walk over the disk. The list is stored before the answer comes, so another change in the
  // meantime with the same files doesn't ask twice.
  if (measured_ == files) return;
  measured_ = std::move(files);
  uses_.history.historyDiskUsage(this, [this](std::int64_t bytes) {
    usage_ = bytes;
    updateTexts();
  });
}

// Return in the search field opens the first tile shown, in the way a double click would; an empty
// list does nothing.
void HistoryWindow::openFirst() {
  if (list_->entries().empty()) return;
  const HistoryEntry& first = list_->entries().front();
  perform(first, first.kind == CaptureKind::recording ? HistoryTileAction::open : HistoryTileAction::edit);
}

void HistoryWindow::perform(const HistoryEntry& chosen, HistoryTileAction action) {
  // A copy: the action may change the history and so the list it came from.
  HistoryEntry entry = chosen;
  switch (action) {
    case HistoryTileAction::open: uses_.history.openInDefaultApp(entry); return;
    case HistoryTileAction::edit:
      // Without the editor a screenshot opens like a recording.
      if (uses_.windows.editor == nullptr) uses_.history.openInDefaultApp(entry);
      else uses_.history.edit(entry);
      return;
    case HistoryTileAction::copy: uses_.history.copy(entry); return;
    case HistoryTileAction::reveal: uses_.history.reveal(entry); return;
    // Deletes nothing yet: the question decides.
    case HistoryTileAction::remove: askToDelete(entry); return;
  }
}

void HistoryWindow::showMenu(const QPoint& at) {
  QModelIndex index = grid_->indexAt(at);
  if (!index.isValid()) return;
  // Copied, because the menu runs its own event loop and the list may be replaced while it is
  // open.
  HistoryEntry entry = list_->entry(index.row());
  QMenu menu(this);
  fillMenu(menu, entry);
  menu.exec(grid_->viewport()->mapToGlobal(at));
}

void HistoryWindow::fillMenu(QMenu& menu, const HistoryEntry& entry) {
  menu.setObjectName(QStringLiteral("historyTileMenu"));
  const bool screenshot = entry.kind == CaptureKind::screenshot;
  // `entry` is held by reference only while the menu is filled. The action's own lambda copies it,
  // as that runs later.
  auto add = [this, &menu, &entry](HistoryTileAction action) {
    menu.addAction(HistoryTileDelegate::title(action), this, [this, entry, action] { perform(entry, action); });
  };
  // Open, Copy, Show in Folder and Delete are there for each kind. Screenshots also get Edit, Pin,
  // pairing and agents; a recording gets Repro Steps when a sidecar is found for it.
  add(HistoryTileAction::open);
  if (screenshot) add(HistoryTileAction::edit);
  add(HistoryTileAction::copy);
  add(HistoryTileAction::reveal);
  if (screenshot) {
    menu.addAction(tr("Pin"), this, [this, entry] { uses_.history.pin(entry); });
    if (canPick(entry)) {
      bool picked = std::find(pairPicks_.begin(), pairPicks_.end(), entry.id) != pairPicks_.end();
      menu.addAction(picked ? tr("Unpick for Pair") : tr("Pick for Pair"), this, [this, entry] { togglePick(entry); });
    }
    QMenu* agents = menu.addMenu(tr("Send to Agent"));
    // No id stands for the default destination; the entries below the separator pass their own.
    agents->addAction(tr("Default Destination"), this, [this, entry] { uses_.history.send(entry, std::nullopt); });
    agents->addSeparator();
    for (const AgentDestination& destination : uses_.state.preferences().agent.destinations) {
      // The id is copied, since the preferences, and the destination in them, may change before
      // the action runs.
      Uuid id = destination.id;
      agents->addAction(QString::fromStdString(destination.name), this,
                        [this, entry, id] { uses_.history.send(entry, id); });
    }
  } else if (auto steps = uses_.recording.repro().sidecar(entry)) {
    menu.addAction(tr("Repro Steps\u2026"), this, [this, path = std::filesystem::path(entry.path)] {
      uses_.recording.repro().show(path);
    });
  }
  menu.addSeparator();
  add(HistoryTileAction::remove);
}

// Builds a question but doesn't open it: the caller first connects to `finished`. An earlier
// question still open is closed, so there is one at a time. Cancel is the default, so Return alone
// destroys nothing, and the box deletes itself on closing.
QMessageBox* HistoryWindow::ask(const QString& title, const QString& message, const QString& destructive) {
  if (question_) question_->close();
  auto* box = new QMessageBox(this);
  box->setWindowModality(Qt::WindowModal);
  box->setTextFormat(Qt::PlainText);
  box->setText(title);
  box->setInformativeText(message);
  box->addButton(destructive, QMessageBox::DestructiveRole);
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  question_ = box;
  return box;
}

void HistoryWindow::askToDelete(const HistoryEntry& entry) {
  // Decides the wording only. Where the sole file lies in the History folder the user is told that
  // the capture itself goes; otherwise that the file in their folder stays.
  bool onlyInHistory = HistoryRetention::isInside(entry.path, uses_.paths.historyFolder());
  QMessageBox* box =
      onlyInHistory
          ? ask(tr("Delete this capture?"), tr("It is only in History, so it goes to the Trash."), tr("Delete"))
          : ask(tr("Remove this capture from History?"),
                tr("The file in %1 stays. History's copy goes to the Trash.").arg(HistoryTileText::folderName(entry)),
                tr("Remove"));
  // `open` returns at once, so the answer arrives here later. The entry is captured by value
  // because the caller's may be gone by then.
  connect(box, &QMessageBox::finished, this, [this, box, entry] {
    // Cancel and Escape give another role, so only the destructive button deletes.
    if (box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole) uses_.history.deleteFromHistory(entry);
  });
  box->open();
}

void HistoryWindow::askToClear() {
  // The number is that of the whole history, whatever filter or search is set, because clearing
  // takes it all.
  std::size_t count = uses_.history.history().entries.size();
  QMessageBox* box = ask(tr("Clear History?"),
                         tr("This deletes History's copies of %1 captures. Files you saved in your folders stay where "
                            "they are.")
                             .arg(count),
                         tr("Clear History"));
  connect(box, &QMessageBox::finished, this, [this, box] {
    if (box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole) uses_.history.clearHistory();
  });
  box->open();
}

}  // namespace pictrove
