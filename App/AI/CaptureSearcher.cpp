#include "App/AI/CaptureSearcher.h"

#include "App/Shell/AppModel.h"
#include "Background/Background.h"

namespace pictrove {

CaptureSearcher::CaptureSearcher(AppModel& model, std::shared_ptr<SharedIndex> index)
    : model_(model), index_(std::move(index)) {
  connect(&model_, &AppModel::historyChanged, this, [this] { history_.reset(); });
}

CaptureSearcher::~CaptureSearcher() = default;

void CaptureSearcher::search(std::string query, std::size_t excerpts,
                             std::function<void(std::vector<SearchHit>)> done) {
  if (!history_) history_ = std::make_shared<const std::vector<HistoryEntry>>(model_.history().entries);
  ++pending_;
  // One search at a time, in the order asked.
  Background::run(
      Background::lane(lane), this,
      [index = index_, prepared = prepared_, history = history_, query = std::move(query), excerpts] {
        std::shared_lock lock(index->lock);
        if (prepared->history != history || !prepared->searchable || !prepared->searchable->matches(index->index)) {
          prepared->searchable.emplace(index->index, *history);
          prepared->history = history;
        }
        return index->index.search(query, *prepared->searchable, excerpts);
      },
      [this, done = std::move(done)](std::vector<SearchHit> hits) {
        --pending_;
        done(std::move(hits));
      });
}

}  // namespace pictrove
