#pragma once
// Runs capture searches on a worker thread, so that neither a search field's
// keystrokes nor an agent's history search make the GUI thread wait. The AI
// controller changes the index on the GUI thread under the write lock; a
// search holds the read lock while it runs, and answers on the GUI thread.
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
#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchTerms.h"

namespace pictrove {

class HistoryService;

class CaptureSearcher final : public QObject {
  Q_OBJECT

 public:
  // The index and its lock, shared with the worker. Until `loaded` the
  // index file is still being read; then `historyAtLoad` is the history the
  // index was read for, and `loadedChanged` is told.
  struct SharedIndex {
    std::shared_mutex lock;
    CaptureSearchIndex index;
    // Where the index is read from: its terms beside it answer, while it is
    // read, the searches that need no more of it.
    std::filesystem::path file;
    bool loaded = false;
    std::shared_ptr<const std::vector<HistoryEntry>> historyAtLoad;
    std::condition_variable_any loadedChanged;
  };

  CaptureSearcher(HistoryService& history, std::shared_ptr<SharedIndex> index);
  ~CaptureSearcher() override;

  // The hits for `query` among the capture history as it is now, best first,
  // the first `excerpts` with their snippets; asked while the index file is
  // still being read, they wait for it, never taking the empty index for it,
  // unless the terms beside its file tell the answer already (a word that no
  // indexed capture holds, among the history as it is now).
  // `done` is called on this thread, later, unless the searcher is gone by
  // then or the job was cancelled; a search cancelled before it began is
  // skipped.
  Background::Job search(std::string query, std::size_t excerpts,
                         std::function<void(std::vector<SearchHit>)> done);
  // Whether an answer is still to come.
  bool isSearching() const;
  // Matches the history up with the index on the worker, after either
  // changed, so that the next search, the first one too, reads only the
  // entries that match. Called for each change of the history; the owner of
  // the index calls it for each change of the index.
  void prepare();
  // The lane the searches run on, one at a time in the order asked.
  static constexpr const char* lane = "Capture search";

 private:
  // What only the worker touches: the history matched up with the index,
  // kept while neither changes.
  struct Prepared {
    std::shared_ptr<const std::vector<HistoryEntry>> history;
    std::optional<SearchableHistory> searchable;
    const SearchableHistory& matched(const CaptureSearchIndex& index,
                                     const std::shared_ptr<const std::vector<HistoryEntry>>& now);
    // The terms beside the index file, opened by the first search that
    // comes while it is read; dropped once it is.
    std::optional<std::optional<SearchTerms>> terms;
    const std::optional<SearchTerms>& termsOf(const std::filesystem::path& file);
    // The file names of the history those searches look in, laid out once
    // for each history.
    std::shared_ptr<const std::vector<HistoryEntry>> namedHistory;
    std::optional<HistoryNames> names;
    const HistoryNames& namesOf(const std::shared_ptr<const std::vector<HistoryEntry>>& history);
    // Once the index is read.
    void forgetTerms();
  };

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
