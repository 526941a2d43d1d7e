#pragma once
// The one History window: a filter by kind and a search field over a grid of
// tiles, newest first, where only the tiles in view are drawn and ask for
// their thumbnails; a footer with the count, the space History's own files
// take and the retention rule, and the History buttons. Deleting one capture
// or clearing the history is confirmed first.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "App/History/HistoryRows.h"
#include "App/Settings/SettingsTab.h"
#include "App/Shell/AppPaths.h"
#include "Core/History/HistoryEntry.h"
#include "Core/History/HistoryFilter.h"
#include "Background/Background.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;

class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace pictrove {

class AIController;
class AppState;
class HistoryListModel;
class HistoryService;
class OtherComputerCaptures;
struct ShellWindows;
class PairService;
class RecordingService;
class HistoryThumbnails;
class HistoryTileDelegate;
enum class HistoryTileAction;

class HistoryWindow final : public QWidget {
  Q_OBJECT

 public:
  // What the window lists and works with; each must outlive it.
  struct Uses {
    // The settings: text search, pairs, destinations and retention.
    const AppState& state;
    AppPaths paths;
    HistoryService& history;
    // Puts two picked screenshots side by side.
    PairService& pairs;
    // A recording's repro steps.
    RecordingService& recording;
    // The index of the captures' text.
    AIController& ai;
    // The editor, once it is up; until then a screenshot opens like a recording.
    const ShellWindows& windows;
    // The captures other computers share; null without sync.
    OtherComputerCaptures* otherComputers = nullptr;
  };

  // What lies beyond the window; each must be set.
  struct Hooks {
    // Opens the Settings window at a tab.
    std::function<void(SettingsTab)> showSettings;
  };

  HistoryWindow(Uses uses, Hooks hooks, QWidget* parent = nullptr);
  ~HistoryWindow() override;

  void bringForward();
  // Room left around the window for the window manager's frame and title bar.
  static constexpr int frameRoom = 48;
  // Where the window first opens: `wanted` (no smaller than `least`) cut to
  // what fits `available` with room for the frame, centred in it.
  static QRect firstFrame(const QRect& available, QSize wanted, QSize least);

  HistoryFilter filter() const { return filter_; }
  void setFilter(HistoryFilter filter);
  QString query() const;
  void setQuery(const QString& query);
  // What the grid lists now.
  const HistoryRows& entries() const;
  HistoryThumbnails& thumbnails() { return *thumbnails_; }
  QListView* grid() const { return grid_; }

  // The tile actions, as the buttons, the menu and a double click run them.
  void perform(const HistoryEntry& entry, HistoryTileAction action);
  void askToDelete(const HistoryEntry& entry);
  void askToClear();
  // The open confirmation, if any.
  QMessageBox* question() const { return question_; }
  // Return in the search field: the first listed capture opens.
  void openFirst();

  // Screenshots picked for a before-and-after pair, in the order picked,
  // never more than two: picking a third drops the oldest pick.
  const std::vector<Uuid>& pairPicks() const { return pairPicks_; }
  void togglePick(const HistoryEntry& entry);
  // Whether a tile offers picking: pairs on, and a screenshot.
  bool canPick(const HistoryEntry& entry) const;
  // "Pair…": the two picks in the pair window, then no picks.
  void pairPicked();
  void clearPicks();
  // The tile menu of a listed entry, built as it opens.
  void fillMenu(QMenu& menu, const HistoryEntry& entry);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Whether the first showing has sized and placed the window on its screen.
  bool placed_ = false;
  QWidget* makeHeader();
  QWidget* makeFooter();
  QWidget* makeEmptyState();
  QWidget* makeOtherComputers();
  void relist();
  // The list given, or the empty state that says why nothing shows.
  void showListed(HistoryRows rows);
  void historyChanged();
  void updateTexts();
  void updateOtherComputers();
  void layOutGrid();
  void keepVisibleThumbnails();
  void measureUsage();
  void updatePairControls();
  // The picks still in the history, in pick order.
  std::vector<HistoryEntry> resolvedPicks() const;
  void showMenu(const QPoint& at);
  QMessageBox* ask(const QString& title, const QString& message, const QString& destructive);

  Uses uses_;
  Hooks hooks_;
  HistoryFilter filter_ = HistoryFilter::all;
  HistoryThumbnails* thumbnails_;
  HistoryListModel* list_;
  HistoryTileDelegate* delegate_;
  QButtonGroup* filters_ = nullptr;
  QLineEdit* search_ = nullptr;
  // The list asked of the searcher, and the number of the latest asked.
  Background::Job listing_;
  std::uint64_t listings_ = 0;
  QToolButton* clearSearch_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QListView* grid_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyDescription_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* historyOff_ = nullptr;
  QWidget* otherSection_ = nullptr;
  QListWidget* otherList_ = nullptr;
  QPushButton* otherButton_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QWidget* pairControls_ = nullptr;
  QLabel* pairHint_ = nullptr;
  QPushButton* pairButton_ = nullptr;
  QPushButton* clearPicksButton_ = nullptr;
  std::vector<Uuid> pairPicks_;
  QTimer* visibleTimer_ = nullptr;
  QPointer<QMessageBox> question_;
  std::int64_t usage_ = 0;
  // The entries and their copies last measured: a copy made in the
  // background adds bytes though no id changed.
  std::optional<std::vector<std::pair<Uuid, std::optional<std::string>>>> measured_;
  bool observingOthers_ = false;
};

}  // namespace pictrove
