#include "App/AI/AIController.h"

#include <algorithm>
#include <set>

#include "App/Shell/AppModel.h"

namespace pictrove {

AIController::AIController(AppModel& model, std::unique_ptr<CapturePageReader> reader)
    : model_(model), reader_(std::move(reader)), indexStore_(model.paths().searchIndexFile()) {
  shared_->index = indexStore_.load();
  searcher_ = std::make_unique<CaptureSearcher>(model, shared_);
}

bool AIController::searchIsOn() const { return model_.preferences().ai.search; }

void AIController::changeIndex(const std::function<void(CaptureSearchIndex&)>& change) {
  const std::uint64_t before = shared_->index.revision();
  {
    std::unique_lock lock(shared_->lock);
    change(shared_->index);
  }
  if (shared_->index.revision() != before) Q_EMIT indexChanged();
}

void AIController::captureRemembered(const HistoryEntry& entry) {
  std::optional<NamedCapture> named;
  if (auto found = namedCaptures.find(entry.path); found != namedCaptures.end()) {
    named = std::move(found->second);
    namedCaptures.erase(found);
  }
  // Recordings enter the index only through their captions.
  if (!searchIsOn() || entry.kind == CaptureKind::recording) return;
  const std::optional<std::string> smartName = named ? named->smartName : std::nullopt;
  if (named && named->page) {
    updateIndex(entry.path, named->page->text(), smartName);
    return;
  }
  // A capture whose image can't be read is still findable by its names.
  reader_->read(entry.path, [this, path = entry.path, smartName](PageReading reading) {
    updateIndex(path, reading.outcome == PageReading::Outcome::read ? reading.page.text() : std::string(),
                smartName);
  });
}

void AIController::updateIndex(const std::string& path, const std::string& text,
                               const std::optional<std::string>& smartName) {
  if (!searchIsOn()) return;
  const auto& entries = model_.history().entries;
  if (std::none_of(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.path == path; })) return;
  changeIndex([&](CaptureSearchIndex& index) { index.update(SearchIndexEntry::make(path, text, smartName)); });
  historyChanged();
}

void AIController::captureMoved(const std::string& from, const std::string& to) {
  if (index().entry(from) == nullptr) return;
  changeIndex([&](CaptureSearchIndex& index) { index.move(from, to); });
  saveIndex();
}

void AIController::historyChanged() {
  std::set<std::string> paths;
  for (const auto& entry : model_.history().entries) paths.insert(entry.path);
  changeIndex([&](CaptureSearchIndex& index) { index.prune(paths); });
  saveIndex();
}

void AIController::saveIndex() {
  if (auto error = indexStore_.save(index())) {
    std::string problem = "Couldn't save the search index: " + error.message();
    if (lastProblem_ == problem) return;
    lastProblem_ = std::move(problem);
    Q_EMIT lastProblemChanged();
  }
}

void AIController::indexRecentCaptures() {
  auto paths = std::make_shared<std::vector<std::string>>();
  for (const auto& entry : model_.history().entries)
    if (entry.kind == CaptureKind::screenshot && index().entry(entry.path) == nullptr) paths->push_back(entry.path);
  catchUp(std::move(paths), 0);
}

void AIController::catchUp(std::shared_ptr<std::vector<std::string>> paths, std::size_t next) {
  if (next >= paths->size() || !searchIsOn()) return;
  const std::string path = (*paths)[next];
  reader_->read(path, [this, paths, next, path](PageReading reading) {
    // Unloadable or unreadable captures are skipped; no smart name, so a
    // name indexed earlier stays.
    if (reading.outcome == PageReading::Outcome::read) updateIndex(path, reading.page.text(), std::nullopt);
    catchUp(paths, next + 1);
  });
}

void AIController::clearIndex() {
  changeIndex([](CaptureSearchIndex& index) { index.clear(); });
  indexStore_.remove();
}

}  // namespace pictrove
