#include "App/AI/CaptureSearcher.h"
#include "App/History/HistoryService.h"

#include <algorithm>


namespace pictrove {

CaptureSearcher::CaptureSearcher(HistoryService& history, std::shared_ptr<SharedIndex> index)
    : historyService_(history), index_(std::move(index)) {
  connect(&historyService_, &HistoryService::historyChanged, this, [this] {
    history_.reset();
    prepare();
  });
}

CaptureSearcher::~CaptureSearcher() = default;

const SearchableHistory& CaptureSearcher::Prepared::matched(
    const CaptureSearchIndex& index, const std::shared_ptr<const std::vector<HistoryEntry>>& now) {
  if (history != now || !searchable || !searchable->matches(index)) {
    searchable.emplace(index, now);
    history = now;
  }
  return *searchable;
}

const std::optional<SearchTerms>& CaptureSearcher::Prepared::termsOf(const std::filesystem::path& file) {
  if (!terms) terms.emplace(SearchTerms::open(file));
  return *terms;
}

const HistoryNames& CaptureSearcher::Prepared::namesOf(const std::shared_ptr<const std::vector<HistoryEntry>>& now) {
  if (!names || namedHistory != now) {
    names.emplace(*now);
    namedHistory = now;
  }
  return *names;
}

void CaptureSearcher::Prepared::forgetTerms() {
  terms.reset();
  names.reset();
  namedHistory.reset();
}

const std::shared_ptr<const std::vector<HistoryEntry>>& CaptureSearcher::history() {
  if (!history_) history_ = std::make_shared<const std::vector<HistoryEntry>>(historyService_.history().entries);
  return history_;
}

void CaptureSearcher::prepare() {
  if (!index_->loaded) {
    // Until the index is read: the names its terms' answers look in.
    if (!historyService_.isLoaded()) return;
    Background::run(
        Background::lane(lane), this,
        [prepared = prepared_, history = history()](const Background::Token& token) {
          if (!token.stopRequested()) (void)prepared->namesOf(history);
        },
        [] {});
    return;
  }
  const std::uint64_t number = ++*latestPrepare_;
  Background::run(
      Background::lane(lane), this,
      [index = index_, prepared = prepared_, history = history(), latest = latestPrepare_,
       number](const Background::Token& token) {
        // A later change asked for its own.
        if (token.stopRequested() || latest->load() != number) return;
        std::shared_lock lock(index->lock);
        prepared->matched(index->index, history);
      },
      [] {});
}

bool CaptureSearcher::isSearching() const {
  return std::any_of(searches_.begin(), searches_.end(), [](const Background::Job& job) { return job.pending(); });
}

Background::Job CaptureSearcher::search(std::string query, std::size_t excerpts,
                                        std::function<void(std::vector<SearchHit>)> done) {
  std::erase_if(searches_, [](const Background::Job& job) { return !job.pending(); });
  // One search at a time, in the order asked.
  Background::Job job = Background::run(
      Background::lane(lane), this,
      [index = index_, prepared = prepared_, history = index_->loaded ? history() : nullptr,
       historyNow = !index_->loaded && historyService_.isLoaded() ? history() : nullptr, query = std::move(query),
       excerpts](const Background::Token& token) {
        // Replaced by a later question before it began.
        if (token.stopRequested()) return std::vector<SearchHit>{};
        std::shared_lock lock(index->lock);
        auto searched = history;
        // Read now: the terms are done with.
        if (searched) prepared->forgetTerms();
        if (!searched && !index->loaded && historyNow)
          if (const auto& terms = prepared->termsOf(index->file))
            if (auto hits = terms->answer(query, *historyNow, prepared->namesOf(historyNow), excerpts))
              return std::move(*hits);
        if (!searched) {
          // Asked while the index file was read: answered once it is, among
          // the history it was read for.
          index->loadedChanged.wait(lock, token.stopToken(), [&] { return index->loaded; });
          prepared->forgetTerms();
          if (!index->loaded) return std::vector<SearchHit>{};
          searched = index->historyAtLoad;
        }
        return index->index.search(query, prepared->matched(index->index, searched), excerpts);
      },
      [done = std::move(done)](std::vector<SearchHit> hits) { done(std::move(hits)); });
  searches_.push_back(job);
  return job;
}

}  // namespace pictrove
