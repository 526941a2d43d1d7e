#include "App/AI/CaptureSearcher.h"

#include <QCoreApplication>

#include "App/Shell/AppModel.h"

namespace pictrove {

CaptureSearcher::CaptureSearcher(AppModel& model, std::shared_ptr<SharedIndex> index)
    : model_(model), index_(std::move(index)) {
  // One search at a time, in the order asked.
  pool_.setMaxThreadCount(1);
  connect(&model_, &AppModel::historyChanged, this, [this] { history_.reset(); });
}

CaptureSearcher::~CaptureSearcher() { pool_.waitForDone(); }

void CaptureSearcher::search(std::string query, std::size_t excerpts,
                             std::function<void(std::vector<SearchHit>)> done) {
  if (!history_) history_ = std::make_shared<const std::vector<HistoryEntry>>(model_.history().entries);
  ++pending_;
  std::weak_ptr<int> alive = alive_;
  pool_.start([this, alive, index = index_, prepared = prepared_, history = history_, query = std::move(query),
               excerpts, done = std::move(done)]() mutable {
    std::vector<SearchHit> hits;
    {
      std::shared_lock lock(index->lock);
      if (prepared->history != history || !prepared->searchable || !prepared->searchable->matches(index->index)) {
        prepared->searchable.emplace(index->index, *history);
        prepared->history = history;
      }
      hits = index->index.search(query, *prepared->searchable, excerpts);
    }
    // Answered on the main thread, where the searcher is also destroyed, so
    // the check there cannot race.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, hits = std::move(hits), done = std::move(done)]() mutable {
          if (!alive.lock()) return;
          --pending_;
          done(std::move(hits));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace pictrove
