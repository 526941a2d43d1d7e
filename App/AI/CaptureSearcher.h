#pragma once
// Runs capture searches on a worker thread, so that neither a search field's
// keystrokes nor an agent's history search make the GUI thread wait: the
// index's lookup is read there. The AI controller changes the index on the
// GUI thread under the write lock; a search holds the read lock while it
// runs, and answers on the GUI thread. A search that finds the lookup cut
// short or written over by another program answers from one made again
// from the index file, which then takes its place.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <QObject>

#include "Background/Background.h"
#include "Core/AI/StoredSearchIndex.h"
#include "Core/History/CaptureHistory.h"
#include "Core/History/HistoryFilter.h"
#include "Core/History/PreparedHistorySearch.h"

namespace pictrove {

class HistoryService;

class CaptureSearcher final : public QObject {
  Q_OBJECT

 public:
  // The index and its lock, shared with the worker. Until `loaded` the
  // index is still being opened; then `historyAtLoad` is the history it was
  // opened for, and `loadedChanged` is told.
  struct SharedIndex {
    std::shared_mutex lock;
    StoredSearchIndex index;
    // The index file, which a damaged lookup is made again from.
    std::filesystem::path file;
    bool loaded = false;
    std::shared_ptr<const std::vector<HistoryEntry>> historyAtLoad;
    std::condition_variable_any loadedChanged;
  };

  CaptureSearcher(HistoryService& history, std::shared_ptr<SharedIndex> index);
  ~CaptureSearcher() override;

  // The hits for `query` among the capture history as it is now, best first,
  // the first `excerpts` with their snippets; asked while the index is still
  // being opened, they wait for it, never taking the empty index for it.
  // `done` is called on this thread, later, unless the searcher is gone by
  // then or the job was cancelled; a search cancelled before it began is
  // skipped. The texts of a few hits asked for are kept for the index's
  // excerpts asked next.
  Background::Job search(std::string query, std::size_t excerpts,
                         std::function<void(std::vector<SearchHit>)> done);
  // The History window's list of `history` for `query` with the index's
  // text (HistoryBrowser), as pointers into `history`.
  Background::Job list(std::shared_ptr<const CaptureHistory> history, HistoryFilter filter, std::string query,
                       std::function<void(std::vector<const HistoryEntry*>)> done);
  // Whether an answer is still to come.
  bool isSearching() const;
  // Matches the history up with the index on the worker, after either
  // changed, so that the next search reads only the entries that match.
  // Called for each change of the history; the owner of the index calls it
  // for each change of the index.
  void prepare();
  // The lane the searches run on, one at a time in the order asked.
  static constexpr const char* lane = "Capture search";
  // Texts kept for the excerpts of a search's first hits, when it asks so few.
  static constexpr std::size_t keptTexts = 64;

 Q_SIGNALS:
  // A damaged lookup was made again and the index holds the new one.
  void repaired();

 private:
  // What only the worker touches: the history matched up with the index,
  // kept while neither changes, and the History window's search made ready.
  struct Prepared {
    std::optional<StoredSearchIndex::Matched> matched;
    const StoredSearchIndex::Matched& matchedFor(const StoredSearchIndex& index,
                                                 const std::shared_ptr<const std::vector<HistoryEntry>>& now);
    std::optional<PreparedHistorySearch> listing;
  };
  // A lookup made again in the place of a damaged one.
  struct Repair {
    StoredSearchIndex::Base damaged;
    StoredSearchIndex made;
  };
  template <class Answer>
  struct Repaired {
    Answer answer;
    std::optional<Repair> repair;
  };
  // Runs `read` over the index under the read lock; when it finds the
  // lookup damaged, over the index made again with the same changes.
  template <class Answer, class Read>
  static Repaired<Answer> readRepairing(SharedIndex& shared, Read&& read);
  void applyRepair(Repair repair);

  // The history as it is now, shared with the worker; copied again after it changes.
  const std::shared_ptr<const std::vector<HistoryEntry>>& history();

  HistoryService& historyService_;
  std::shared_ptr<SharedIndex> index_;
  std::shared_ptr<const std::vector<HistoryEntry>> history_;
  std::shared_ptr<Prepared> prepared_ = std::make_shared<Prepared>();
  // The number of the latest matching asked: an earlier one still waiting is skipped.
  std::shared_ptr<std::atomic<std::uint64_t>> latestPrepare_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::vector<Background::Job> searches_;
};

}  // namespace pictrove
