#pragma once
// The one Search Captures window: the captures of the history that match
// what is typed, by file name, smart name or the text read from them, best
// first. Searches run on the searcher's worker; only the answer to the latest
// query is shown, so a slow answer to an earlier one never replaces it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "Background/Background.h"
#include "Core/AI/SearchHit.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace pictrove {

class AIController;
class AppState;
class HistoryService;

class CaptureSearchWindow final : public QWidget {
  Q_OBJECT

 public:
  // Searches `history` through the index `ai` keeps; `state` says whether
  // the captures' text is searched; `reveal` shows a file in its folder.
  CaptureSearchWindow(HistoryService& history, AppState& state, AIController& ai,
                      std::function<void(const std::filesystem::path&)> reveal);
  ~CaptureSearchWindow() override;

  // Makes the window on first use, prunes the history and brings it up.
  static CaptureSearchWindow& show(AIController& ai);

  QLineEdit* field() const { return field_; }
  QListWidget* list() const { return list_; }
  QLabel* emptyTitle() const { return emptyTitle_; }
  QLabel* emptyDescription() const { return emptyDescription_; }
  QLabel* footnote() const { return footnote_; }
  // The hits on screen, in order.
  const std::vector<SearchHit>& hits() const { return hits_; }
  // How many answers were put on screen; for tests.
  int answersShown() const { return answersShown_; }
  // Whether an answer is still to come.
  bool isSearching() const { return awaiting_.has_value(); }

  // What a row shows: its title (smart name, else file name) and its meta line.
  QString title(const HistoryEntry& entry) const;
  static QString metaLine(const HistoryEntry& entry);

  // Opens a hit: a screenshot in the editor, a recording in its default program.
  void open(const HistoryEntry& entry);
  void reveal(const HistoryEntry& entry);

 Q_SIGNALS:
  void hitsShown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void search();
  void showHits(std::vector<SearchHit> hits);
  void openFirst();
  void contextMenu(const QPoint& at);

  HistoryService& history_;
  AppState& state_;
  AIController& ai_;
  std::function<void(const std::filesystem::path&)> reveal_;
  QLineEdit* field_;
  QStackedWidget* stack_;
  QListWidget* list_;
  QLabel* emptyTitle_;
  QLabel* emptyDescription_;
  QLabel* footnote_;
  std::vector<SearchHit> hits_;
  std::string shownQuery_;
  // The number of the latest search asked, while its answer is awaited.
  std::uint64_t asked_ = 0;
  std::optional<std::uint64_t> awaiting_;
  Background::Job searching_;
  int answersShown_ = 0;
};

}  // namespace pictrove
