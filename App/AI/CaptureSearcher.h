#pragma once
// Runs capture searches on a worker thread, so that neither a search field's
// keystrokes nor an agent's history search make the GUI thread wait. The AI
// controller changes the index on the GUI thread under the write lock; a
// search holds the read lock while it runs, and answers on the GUI thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <QObject>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove {

class AppModel;

class CaptureSearcher final : public QObject {
  Q_OBJECT

 public:
  // The index and its lock, shared with the worker.
  struct SharedIndex {
    std::shared_mutex lock;
    CaptureSearchIndex index;
  };

  CaptureSearcher(AppModel& model, std::shared_ptr<SharedIndex> index);
  ~CaptureSearcher() override;

  // The hits for `query` among the capture history as it is now, best first,
  // the first `excerpts` with their snippets. `done` is called on this thread,
  // later, unless the searcher is gone by then.
  void search(std::string query, std::size_t excerpts, std::function<void(std::vector<SearchHit>)> done);
  // Whether an answer is still to come.
  bool isSearching() const { return pending_ > 0; }
  // The lane the searches run on, one at a time in the order asked.
  static constexpr const char* lane = "Capture search";

 private:
  // What only the worker touches: the history matched up with the index,
  // kept while neither changes.
  struct Prepared {
    std::shared_ptr<const std::vector<HistoryEntry>> history;
    std::optional<SearchableHistory> searchable;
  };

  AppModel& model_;
  std::shared_ptr<SharedIndex> index_;
  // A copy of the history for the worker, made again after it changes.
  std::shared_ptr<const std::vector<HistoryEntry>> history_;
  std::shared_ptr<Prepared> prepared_ = std::make_shared<Prepared>();
  int pending_ = 0;
};

}  // namespace pictrove
