/*
 * Answers searches and window lists on a worker lane and hands each result back on the GUI thread.
 * The matching done ahead by prepare() runs on the same lane, one job at a time, so prepared_
 * needs no lock of its own. The index does: jobs read it under the read lock while the GUI thread
 * changes it under the write lock. A job that finds the lookup damaged answers from a rebuilt one
 * and carries that back, and applyRepair() puts it in place before the caller's callback runs.
 */
#include "App/AI/CaptureSearcher.h"

#include <algorithm>

#include "App/History/HistoryService.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/History/HistoryBrowser.h"

namespace pictrove {

CaptureSearcher::CaptureSearcher(HistoryService& history, std::shared_ptr<SharedIndex> index)
    : historyService_(history), index_(std::move(index)) {
  // The snapshot is dropped before prepare(), which would otherwise match the old history again. A
  // job already running keeps its own hold on the old snapshot.
  connect(&historyService_, &HistoryService::historyChanged, this, [this] {
    history_.reset();
    prepare();
  });
}

CaptureSearcher::~CaptureSearcher() = default;

const StoredSearchIndex::Matched& CaptureSearcher::Prepared::matchedFor(
    const StoredSearchIndex& index, const std::shared_ptr<const std::vector<HistoryEntry>>& now) {
  // The returned reference lasts only until a later call replaces the kept match, which is why
  // callers use it at once.
  if (!matched || !matched->fits(index, now.get())) matched.emplace(index.matched(now));
  return *matched;
}

const std::shared_ptr<const std::vector<HistoryEntry>>& CaptureSearcher::history() {
  // Copied on the GUI thread and const from then on, so the worker can read it without a lock
  // while the service's own history changes.
  if (!history_) history_ = std::make_shared<const std::vector<HistoryEntry>>(historyService_.history().entries);
  return history_;
}

template <class Answer, class Read>
CaptureSearcher::Repaired<Answer> CaptureSearcher::readRepairing(SharedIndex& shared, Read&& read) {
  std::shared_lock lock(shared.lock);
  // An empty optional from `read` means the lookup is damaged. A search that simply finds nothing
  // returns an empty list, which is an answer and starts no rebuild.
  if (std::optional<Answer> answer = read(shared.index, true)) return {std::move(*answer), std::nullopt};
  // Cut short or written over by another program: made again from the
  // index file without holding the lock, with the changes made since.
  Repair repair{shared.index.base(), {}};
  // Copied while the read lock is still held, so that no change falls between the damaged base
  // noted above and the changes carried over.
  StoredSearchIndex again = shared.index;
  lock.unlock();
  repair.made = SearchIndexStore(shared.file).rebuild();
  // What the GUI thread asks of it is read here.
  if (const auto& base = repair.made.base()) base->preload();
  again.replaceBase(repair.made);
  // `false` keeps `read` away from what was prepared for the shared index. If the rebuilt lookup
  // is damaged too, the answer is an empty one; there is no second rebuild.
  return {read(again, false).value_or(Answer{}), std::move(repair)};
}

void CaptureSearcher::applyRepair(Repair repair) {
  {
    // Two queued searches can both find the same damage: the first repair swaps the base, and the
    // second no longer matches and is dropped. The block ends the write lock before prepare() and
    // repaired(), since a slot that locked the index again on this thread would hang.
    std::unique_lock lock(index_->lock);
    // Replaced meanwhile (saved, cleared, made again already).
    if (index_->index.base() != repair.damaged) return;
    index_->index.replaceBase(std::move(repair.made));
  }
  prepare();
  Q_EMIT repaired();
}

void CaptureSearcher::prepare() {
  if (!index_->loaded || !historyService_.isLoaded()) return;
  // If three changes raise this to 5, 6 and 7 before the worker gets to them, jobs 5 and 6 see 7
  // and return, and only 7 matches.
  const std::uint64_t number = ++*latestPrepare_;
  Background::run(
      Background::lane(lane), this,
      [index = index_, prepared = prepared_, history = history(), latest = latestPrepare_,
       number](const Background::Token& token) {
        // A later change asked for its own.
        if (token.stopRequested() || latest->load() != number) return;
        std::shared_lock lock(index->lock);
        prepared->matchedFor(index->index, history);
      },
      [] {});
}

bool CaptureSearcher::isSearching() const {
  return std::any_of(searches_.begin(), searches_.end(), [](const Background::Job& job) { return job.pending(); });
}

Background::Job CaptureSearcher::search(std::string query, std::size_t excerpts,
                                        std::function<void(std::vector<SearchHit>)> done) {
  // Finished jobs are cleared out only when a new one is asked, so isSearching() has to check each
  // job instead of the list's size.
  std::erase_if(searches_, [](const Background::Job& job) { return !job.pending(); });
  using Answer = Repaired<std::vector<SearchHit>>;
  // One search at a time, in the order asked.
  Background::Job job = Background::run(
      Background::lane(lane), this,
      [index = index_, prepared = prepared_, history = index_->loaded ? history() : nullptr, query = std::move(query),
       excerpts](const Background::Token& token) -> Answer {
        // Replaced by a later question before it began.
        if (token.stopRequested()) return {};
        auto searched = history;
        if (!searched) {
          // Asked while the index was opened: answered once it is, among
          // the history it was opened for.
          std::shared_lock lock(index->lock);
          // Waiting releases the read lock, so the index can be filled in meanwhile. A stop
          // request ends the wait too, so `loaded` still being false afterwards means the job was
          // cancelled.
          index->loadedChanged.wait(lock, token.stopToken(), [&] { return index->loaded; });
          if (!index->loaded) return {};
          searched = index->historyAtLoad;
        }
        // The lock taken for the wait is gone by now, as it must be: readRepairing() locks again,
        // and one thread may not lock a shared_mutex twice.
        return readRepairing<std::vector<SearchHit>>(
            *index, [&](const StoredSearchIndex& searchedIndex, bool shared) -> std::optional<std::vector<SearchHit>> {
              auto hits = shared ? searchedIndex.search(query, prepared->matchedFor(searchedIndex, searched), excerpts)
                                 : searchedIndex.search(query, *searched, excerpts);
              // The few asked for are what their excerpts are asked of next.
              if (hits && excerpts <= keptTexts) {
                // With 20 excerpts asked, the texts of up to 20 hits are kept, less those without
                // a snippet; with 100, over the limit of 64, none are.
                std::vector<std::string> paths;
                for (std::size_t i = 0; i < hits->size() && i < excerpts; ++i)
                  if ((*hits)[i].snippet) paths.push_back((*hits)[i].entry.path);
                searchedIndex.keepTexts(paths);
              }
              // Asked after the reading, because damage may show only while the lookup is read;
              // the hits gathered so far are then thrown away.
              if (searchedIndex.damaged()) return std::nullopt;
              return hits;
            });
      },
      [this, done = std::move(done)](Answer answer) {
        if (answer.repair) applyRepair(std::move(*answer.repair));
        done(std::move(answer.answer));
      });
  searches_.push_back(job);
  return job;
}

Background::Job CaptureSearcher::list(std::shared_ptr<const CaptureHistory> history, HistoryFilter filter,
                                      std::string query, std::function<void(std::vector<const HistoryEntry*>)> done) {
  std::erase_if(searches_, [](const Background::Job& job) { return !job.pending(); });
  using Answer = Repaired<std::vector<const HistoryEntry*>>;
  Background::Job job = Background::run(
      Background::lane(lane), this,
      [index = index_, prepared = prepared_, history = std::move(history), filter, query = std::move(query)](
          const Background::Token& token) -> Answer {
        if (token.stopRequested()) return {};
        {
          // The caller supplies the history here, so an early request waits only for the index and
          // never needs historyAtLoad.
          std::shared_lock lock(index->lock);
          index->loadedChanged.wait(lock, token.stopToken(), [&] { return index->loaded; });
          if (!index->loaded) return {};
        }
        // Points at the entries but shares ownership of the whole CaptureHistory. The answer holds
        // plain pointers into it, good only while somebody keeps that history.
        const std::shared_ptr<const std::vector<HistoryEntry>> entries(history, &history->entries);
        return readRepairing<std::vector<const HistoryEntry*>>(
            *index,
            [&](const StoredSearchIndex& searched, bool shared) -> std::optional<std::vector<const HistoryEntry*>> {
              std::optional<PreparedHistorySearch> once;
              std::optional<PreparedHistorySearch>& ready = shared ? prepared->listing : once;
              // Made ready once for a history and the index as they are.
              if (!ready || !ready->matches(searched, *entries)) ready.emplace(searched, entries);
              auto listed = HistoryBrowser::listed(*entries, filter, query, &searched, &*ready);
              if (searched.damaged()) {
                // What was made ready from a damaged lookup must not serve the next listing.
                ready.reset();
                return std::nullopt;
              }
              return listed;
            });
      },
      [this, done = std::move(done)](Answer answer) {
        if (answer.repair) applyRepair(std::move(*answer.repair));
        done(std::move(answer.answer));
      });
  searches_.push_back(job);
  return job;
}

}  // namespace pictrove
