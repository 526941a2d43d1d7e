#pragma once
// The capture history: the list the whole application watches, History.json
// written on a lane of its own, the history's own copies of captures, the
// retention the settings ask for, and what the History window does with one
// entry. An entry handed to the clipboard, a pin or an agent is asked for by
// a signal; the editor is the shell's, once it is up.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <QObject>

#include "App/Capture/CaptureItem.h"
#include "App/Shell/AppPaths.h"
#include "Core/Base/Uuid.h"
#include "Core/History/CaptureHistory.h"
#include "Core/History/HistoryProblem.h"
#include "Core/History/HistoryStore.h"

namespace pictrove {

class Alerts;
class AppState;
class FileOpener;
class Trash;
struct ShellWindows;

class HistoryService final : public QObject {
  Q_OBJECT

 public:
  // Reads History.json on the history's lane, removes what killed writes
  // left in our folders and looks at the entries' files there; then, back on
  // this thread, restores the copies that failed or that a quit kept and
  // drops from memory the entries whose files went while we were not running
  // (the file keeps them until the history is next saved). Until then the
  // history is empty and what changes it waits.
  // An entry opens in `windows`' editor, once it is up.
  HistoryService(AppState& state, AppPaths paths, Alerts& alerts, Trash& trash, FileOpener& opener,
                 const ShellWindows& windows);
  ~HistoryService() override;

  // The lane History.json is rewritten on, in the order asked.
  static constexpr const char* historyLane = "History";
  // The lane the history's own copies of captures are made and deleted on.
  static constexpr const char* historyCopiesLane = "History copies";

  // Whether History.json was read.
  bool isLoaded() const { return loaded_; }
  // Runs `f` once History.json was read: at once when it was.
  void whenLoaded(std::function<void()> f);

  // Observed: an equal write notifies nobody.
  const CaptureHistory& history() const { return *history_; }
  // The history as it is now, kept alive for whoever holds it: a window's
  // list or a check off the UI thread takes it without a copy.
  std::shared_ptr<const CaptureHistory> sharedHistory() const { return history_; }
  void setHistory(CaptureHistory history);
  HistoryStore& store() { return *store_; }

  void remember(HistoryEntry entry);
  // The person turned the history on: History.json is written now, so that
  // what was saved while it was off is never taken for screenshots a
  // cut-short run left unlisted.
  void historyTurnedOn();
  void applyHistoryRetention();
  // Forgets every capture, deletes History's own copies (never the person's
  // files) and empties the search index.
  void clearHistory();
  // The bytes History's own files take, summed on a worker thread; `done`
  // runs on the main thread unless `context` is gone by then.
  void historyDiskUsage(QObject* context, std::function<void(std::int64_t)> done) const;
  void pruneHistory();
  // The same, with the files looked at on a worker thread and what is gone
  // dropped afterwards on the main thread.
  void pruneHistoryInBackground();
  // Copies a capture into `folder` under its own name made unique, mode 0600
  // in a folder of mode 0700; a failed copy leaves nothing. Any thread.
  static std::optional<std::filesystem::path> makeHistoryCopy(const std::filesystem::path& source,
                                                              const std::filesystem::path& folder,
                                                              std::error_code& error);
  // Makes the copies that failed before (a full disk) for the entries whose
  // captures are still there, on the copies' lane; `strays` as for
  // copyIntoHistory (at start).
  void restoreHistoryCopies(bool strays = false);

  // Per-entry actions on the entry's file, else its copy; with neither the
  // history is pruned instead.
  std::optional<std::filesystem::path> file(const HistoryEntry& entry) const;
  std::optional<CaptureItem> captureItem(const HistoryEntry& entry) const;
  void openInDefaultApp(const HistoryEntry& entry);
  void edit(const HistoryEntry& entry);
  void reveal(const HistoryEntry& entry);
  void copy(const HistoryEntry& entry);
  void pin(const HistoryEntry& entry);
  void send(const HistoryEntry& entry, const std::optional<Uuid>& destination);
  // Forgets one capture and moves History's own files of it to the Trash.
  void deleteFromHistory(const HistoryEntry& entry);
  // Delete Last Capture's side: the entry forgotten, or back after an undo;
  // History.json is rewritten quietly.
  void forgetDeleted(const HistoryEntry& entry);
  void restoreDeleted(const HistoryEntry& entry);

 Q_SIGNALS:
  void historyChanged();
  // For the search index and the notes kept per capture.
  void captureRemembered(const HistoryEntry& entry);
  // A capture's file moved (saved elsewhere).
  void captureMoved(const std::string& oldPath, const std::string& newPath);
  // An entry whose file is gone now names its history copy.
  void entryRepointed(const std::string& oldPath, const std::string& newPath);
  void capturesForgotten();
  void cleared();
  // An entry's capture for the clipboard, a pin, or an agent: the file to
  // send, the capture's own path (its noted context) and the destination,
  // none for the default one.
  void copyAsked(const CaptureItem& item);
  void pinAsked(const CaptureItem& item);
  void sendAsked(const std::filesystem::path& file, const std::string& original,
                 const std::optional<Uuid>& destination);

 private:
  struct Loaded;
  void historyLoaded(Loaded loaded);
  // While History.json is read: keeps `change` for after.
  bool waitsForLoad(std::function<void()> change);
  // Where writes killed half way may have left something (Core/Base/LeftoverFiles).
  std::vector<std::filesystem::path> leftoverFolders() const;
  // Rewrites History.json on the history's lane; `tell` reports a failure.
  void saveHistory(bool tell = true);
  bool needsHistoryCopy(const HistoryEntry& entry) const;
  // Copies these entries' captures on the copies' lane; each entry that
  // still names the same capture then keeps its copy. An entry whose copy is
  // already under way is left out. `tell` reports a failure and, after a
  // success, retries the copies that failed before. `strays` (at start)
  // first looks at the files of the history folder that no entry names: one
  // holding an entry's capture becomes its copy, and one holding a capture
  // another file of the history already holds goes.
  void copyIntoHistory(std::vector<HistoryEntry> entries, bool tell, bool strays = false);
  void tellHistoryProblem(HistoryProblem problem, const std::error_code& error);
  void deleteHistoryCopies(const std::vector<HistoryEntry>& removed);
  void pruneHistory(const FileExistsTest& fileExists);
  std::optional<std::int64_t> historyLimit() const;

  AppState& state_;
  AppPaths paths_;
  Alerts& alerts_;
  Trash& trash_;
  FileOpener& opener_;
  const ShellWindows& windows_;
  std::shared_ptr<const CaptureHistory> history_ = std::make_shared<const CaptureHistory>();
  // Used on the history's lane once loaded; the last save asked.
  std::shared_ptr<HistoryStore> store_;
  std::shared_ptr<std::atomic<std::uint64_t>> saves_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::set<HistoryProblem> problemsTold_;
  // The entries whose copy is being made, so that none is made twice.
  std::unordered_set<Uuid> copiesUnderWay_;
  // Answers that come back later check the service is still there.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool loaded_ = false;
  std::vector<std::function<void()>> afterLoad_;
};

}  // namespace pictrove
