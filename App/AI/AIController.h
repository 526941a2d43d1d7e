#pragma once
// The application's place for AI. For now it keeps the capture search index
// in step with the capture history: filled as captures arrive, moved with
// their files, pruned with the history, rebuilt when search is switched on
// and cleared when it is switched off.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "App/AI/CapturePageReader.h"
#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

class AppModel;

class AIController final : public QObject {
  Q_OBJECT

 public:
  // What naming a new screenshot already learnt, kept until it enters the
  // history.
  struct NamedCapture {
    std::optional<std::string> smartName;
    std::optional<RecognizedPage> page;
  };

  AIController(AppModel& model, std::unique_ptr<CapturePageReader> reader);

  const CaptureSearchIndex& index() const { return index_; }
  const std::optional<std::string>& lastProblem() const { return lastProblem_; }
  const SearchIndexStore& indexStore() const { return indexStore_; }

  // Keyed by the capture file's path; the screenshot delivery adds entries.
  std::map<std::string, NamedCapture> namedCaptures;

  // A capture has just entered the history.
  void captureRemembered(const HistoryEntry& entry);
  // A capture file moved.
  void captureMoved(const std::string& from, const std::string& to);
  // The history lost entries: their index entries go too.
  void historyChanged();
  // Indexes the history's screenshots that have no entry yet, newest first.
  void indexRecentCaptures();
  // Empties the index and deletes its file.
  void clearIndex();

 Q_SIGNALS:
  void indexChanged();
  void lastProblemChanged();

 private:
  bool searchIsOn() const;
  void updateIndex(const std::string& path, const std::string& text, const std::optional<std::string>& smartName);
  void saveIndex();
  void setIndex(CaptureSearchIndex index);
  void catchUp(std::shared_ptr<std::vector<std::string>> paths, std::size_t next);

  AppModel& model_;
  std::unique_ptr<CapturePageReader> reader_;
  SearchIndexStore indexStore_;
  CaptureSearchIndex index_;
  std::optional<std::string> lastProblem_;
};

}  // namespace pictrove
