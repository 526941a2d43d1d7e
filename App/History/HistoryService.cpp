// Remembering captures, the history's own copies of them, retention and
// pruning, and opening a remembered capture.
#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <unistd.h>
#include <array>
#include <fstream>
#include <map>
#include <unordered_set>
#include <utility>

#include <QCoreApplication>
#include <QImageReader>

#include "App/History/HistoryService.h"
#include "App/Repro/ReproController.h"
#include "App/Shell/Alerts.h"
#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/LeftoverFiles.h"
#include "Core/Base/NewFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/StoredFile.h"
#include "Core/History/HistoryRetention.h"
#include "Core/History/OwnScreenshotName.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/Settings/OutputNaming.h"

namespace pictrove {

namespace {

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The sidecar a recording may carry: the same name with "repro.json".
std::filesystem::path sidecar(const std::filesystem::path& file) {
  std::filesystem::path s = file;
  return s.replace_extension("repro.json");
}

// Where our screenshots are saved, and what they are named.
struct OwnScreenshots {
  std::filesystem::path folder;
  std::string pattern;
  std::string extension;
  bool wanted = false;  // the history keeps captures
};

// The screenshots of ours in the save folder that `history` doesn't list
// and that were written after the history file last was: what a kill
// during a burst of captures left unlisted. Without a history file there is
// nothing to go by, and nothing is taken.
std::vector<HistoryEntry> unlistedScreenshots(const OwnScreenshots& own, const CaptureHistory& history,
                                              const std::filesystem::path& historyFile) {
  struct stat listed {};
  if (!own.wanted || ::stat(historyFile.c_str(), &listed) != 0) return {};
  std::unordered_set<std::string> named;
  for (const HistoryEntry& entry : history.entries) {
    named.insert(entry.path);
    if (entry.copyPath) named.insert(*entry.copyPath);
  }
  const auto after = [&](const struct timespec& t) {
    return t.tv_sec > listed.st_mtim.tv_sec || (t.tv_sec == listed.st_mtim.tv_sec && t.tv_nsec > listed.st_mtim.tv_nsec);
  };
  std::vector<HistoryEntry> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(own.folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& file = it->path();
    struct stat info {};
    if (named.contains(file.string()) || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !after(info.st_mtim) || !OwnScreenshotName::matches(own.pattern, file.filename().string(), own.extension))
      continue;
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = file.string();
    entry.kind = CaptureKind::screenshot;
    entry.date = Date{double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9};
    entry.bytes = std::int64_t(info.st_size);
    const QSize size = QImageReader(QString::fromStdString(entry.path)).size();
    // Named like ours but no image: not ours after all.
    if (!size.isValid() || size.isEmpty()) continue;
    entry.pixelWidth = size.width();
    entry.pixelHeight = size.height();
    found.push_back(std::move(entry));
  }
  // Oldest first, as they were taken.
  std::sort(found.begin(), found.end(), [](const HistoryEntry& a, const HistoryEntry& b) { return a.date < b.date; });
  return found;
}

}  // namespace

// What the history's lane found at start.
struct HistoryService::Loaded {
  CaptureHistory stored;
  // Without the entries whose files are gone.
  CaptureHistory present;
  std::optional<StoredFileProblem> problem;
  // Our screenshots the file doesn't list, oldest first.
  std::vector<HistoryEntry> unlisted;
};

HistoryService::HistoryService(AppState& state, AppPaths paths, Alerts& alerts, Trash& trash, FileOpener& opener,
                               const ShellWindows& windows)
    : state_(state),
      paths_(std::move(paths)),
      alerts_(alerts),
      trash_(trash),
      opener_(opener),
      windows_(windows),
      store_(std::make_shared<HistoryStore>(paths_.historyFile())) {
  // A long history, a slow disk or something other than a file in its place
  // never holds the start: read on the lane its saves take, before any of them.
  Background::run(
      Background::lane(historyLane), this,
      [store = store_, leftovers = leftoverFolders(),
       own = OwnScreenshots{state_.preferences().saveFolder(paths_.saveFolders), state_.preferences().filenamePattern,
                            std::string(info(state_.preferences().imageFormat).fileExtension),
                            state_.preferences().keepHistory}] {
        for (const std::filesystem::path& folder : leftovers) LeftoverFiles::remove(folder);
        Loaded loaded;
        loaded.stored = store->load();
        loaded.problem = store->problem();
        loaded.unlisted = unlistedScreenshots(own, loaded.stored, store->url());
        loaded.present = loaded.stored;
        loaded.present.prune(fileExists);
        return loaded;
      },
      [this](Loaded loaded) { historyLoaded(std::move(loaded)); });
}

HistoryService::~HistoryService() = default;

void HistoryService::historyLoaded(Loaded loaded) {
  history_ = std::make_shared<const CaptureHistory>(std::move(loaded.stored));
  loaded_ = true;
  // Copies that failed last time, or that a quit kept from their entries,
  // while the list is still the stored one.
  restoreHistoryCopies(true);
  history_ = std::make_shared<const CaptureHistory>(std::move(loaded.present));
  if (loaded.problem)
    alerts_.show(std::string(storedFileProblemTitle), message(*loaded.problem, store_->url()));
  if (!history_->entries.empty()) Q_EMIT historyChanged();
  // Remembered as they would have been, had the run that took them not been cut short.
  for (HistoryEntry& entry : loaded.unlisted) remember(std::move(entry));
  for (auto& waiting : std::exchange(afterLoad_, {})) waiting();
}

void HistoryService::whenLoaded(std::function<void()> f) {
  if (loaded_) f();
  else afterLoad_.push_back(std::move(f));
}

bool HistoryService::waitsForLoad(std::function<void()> change) {
  if (loaded_) return false;
  afterLoad_.push_back(std::move(change));
  return true;
}

void HistoryService::setHistory(CaptureHistory history) {
  if (waitsForLoad([this, history] { setHistory(history); })) return;
  if (history == *history_) return;
  // A new value each time: those holding the old one keep it unchanged.
  history_ = std::make_shared<const CaptureHistory>(std::move(history));
  Q_EMIT historyChanged();
}

std::optional<std::int64_t> HistoryService::historyLimit() const { return HistoryRetention(state_.preferences()).limit; }

void HistoryService::saveHistory(bool tell) {
  // Written off the GUI thread in the order asked; a save still waiting when
  // a newer one is asked leaves the writing to it.
  const std::uint64_t asked = ++*saves_;
  Background::run(
      Background::lane(historyLane), this,
      [store = store_, history = history_, saves = saves_, asked]() -> std::optional<std::error_code> {
        if (saves->load() != asked) return std::nullopt;
        return store->save(*history);
      },
      [this, tell](std::optional<std::error_code> error) {
        if (!error) return;
        if (!*error) problemsTold_.erase(HistoryProblem::notSaved);
        else if (tell) tellHistoryProblem(HistoryProblem::notSaved, *error);
      });
}

void HistoryService::tellHistoryProblem(HistoryProblem problem, const std::error_code& error) {
  // Once until it works again: a full disk fails every capture the same way.
  if (!problemsTold_.insert(problem).second) return;
  alerts_.show(tr("Pictrove couldn't finish that").toStdString(), message(problem, error.message()));
}

std::optional<std::filesystem::path> HistoryService::makeHistoryCopy(const std::filesystem::path& source,
                                                               const std::filesystem::path& folder,
                                                               std::error_code& error) {
  // The copies are the person's screenshots: for this user only.
  if ((error = PrivateDirectory::ensure(folder))) return std::nullopt;
  int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  // A copy that can't fit would fill the disk until it fails, and History.json,
  // written beside it meanwhile, would fail with it.
  struct stat info {};
  std::error_code unknown;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      std::filesystem::space(folder, unknown).free < std::uintmax_t(info.st_size) && !unknown) {
    ::close(fd);
    error = std::make_error_code(std::errc::no_space_on_device);
    return std::nullopt;
  }
  std::string name = source.filename().string();
  std::filesystem::path target;
  // A capture kept straight in the history folder may take the free name
  // between the look and the copy: the next free name is taken then.
  for (int attempt = 0; attempt < 100; ++attempt) {
    target = OutputNaming::uniqueURL(folder, FilePath::stem(name), FilePath::extension(name),
                                     [](const std::filesystem::path& p) { return fileExists(p.string()); });
    // A copy that fails (a full disk) leaves nothing behind.
    error = NewFile::create(target, NewFile::copyOf(fd), 0600);
    if (error != std::errc::file_exists) break;
  }
  ::close(fd);
  if (error) return std::nullopt;
  ReproController::carrySidecar(source, target, false);
  return target;
}

bool HistoryService::needsHistoryCopy(const HistoryEntry& entry) const {
  // Recordings too, made in the background like every copy.
  return !entry.copyPath && !HistoryRetention::isInside(entry.path, paths_.historyFolder());
}

namespace {

struct HistoryCopy {
  Uuid id;
  std::string source;
  std::optional<std::filesystem::path> copy;
  std::error_code error;
  bool sourceGone = false;
};

std::optional<std::uintmax_t> sizeOf(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::array<char, 64 * 1024> p{}, q{};
  while (x && y) {
    x.read(p.data(), p.size());
    y.read(q.data(), q.size());
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  return x.eof() && y.eof();
}

// A file of the history folder that no entry names: what a copy made as the
// program ended, whose entry never heard of it, leaves.
struct Stray {
  std::filesystem::path path;
  std::uintmax_t size = 0;
};

// Sidecars go with their capture, and hidden files are writes under way.
std::vector<Stray> straysIn(const std::filesystem::path& folder, const std::unordered_set<std::string>& named) {
  std::vector<Stray> out;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with('.') || name.ends_with(".repro.json") || named.contains(it->path().string())) continue;
    if (auto size = sizeOf(it->path())) out.push_back({it->path(), *size});
  }
  return out;
}

// The stray holding the same capture as `file`, taken from the list.
std::optional<std::filesystem::path> takeStray(std::vector<Stray>& strays, const std::filesystem::path& file) {
  auto size = strays.empty() ? std::nullopt : sizeOf(file);
  if (!size) return std::nullopt;
  for (auto it = strays.begin(); it != strays.end(); ++it) {
    if (it->size != *size || !sameBytes(it->path, file)) continue;
    std::filesystem::path found = it->path;
    strays.erase(it);
    return found;
  }
  return std::nullopt;
}

void removeWithSidecar(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::filesystem::remove(sidecar(file), ignored);
}

// Removes the strays whose capture a named file holds too; the others may
// be the only copy of something and stay.
void removeDuplicateStrays(const std::vector<Stray>& strays, const std::unordered_set<std::string>& named) {
  if (strays.empty()) return;
  std::multimap<std::uintmax_t, std::filesystem::path> bySize;
  for (const std::string& path : named)
    if (auto size = sizeOf(path)) bySize.emplace(*size, path);
  for (const Stray& stray : strays) {
    auto [from, to] = bySize.equal_range(stray.size);
    if (std::any_of(from, to, [&](const auto& kept) { return sameBytes(stray.path, kept.second); }))
      removeWithSidecar(stray.path);
  }
}

}  // namespace

void HistoryService::copyIntoHistory(std::vector<HistoryEntry> entries, bool tell, bool strays) {
  std::erase_if(entries, [&](const HistoryEntry& entry) { return copiesUnderWay_.contains(entry.id); });
  if (entries.empty() && !strays) return;
  std::vector<Uuid> ids;
  for (const HistoryEntry& entry : entries) {
    copiesUnderWay_.insert(entry.id);
    ids.push_back(entry.id);
  }
  std::unordered_set<std::string> named;
  if (strays)
    for (const HistoryEntry& entry : history_->entries) {
      named.insert(entry.path);
      if (entry.copyPath) named.insert(*entry.copyPath);
    }
  // A large capture, or a slow disk, never holds the windows.
  Background::run(
      Background::lane(historyCopiesLane), this,
      [entries = std::move(entries), named = std::move(named), strays, folder = paths_.historyFolder()](
          const Background::Token& token) {
        std::vector<Stray> found = strays ? straysIn(folder, named) : std::vector<Stray>{};
        std::unordered_set<std::string> kept = named;
        std::vector<HistoryCopy> made;
        for (const HistoryEntry& entry : entries) {
          // Quitting: the copies not made are made at the next start, and
          // one made as the stop came goes, as no entry will name it.
          if (token.stopRequested()) break;
          HistoryCopy c{entry.id, entry.path, std::nullopt, {}, !fileExists(entry.path)};
          if (c.sourceGone) {
            made.push_back(std::move(c));
            continue;
          }
          // A copy an earlier run made and never got to name is this one's.
          if ((c.copy = takeStray(found, entry.path))) {
            kept.insert(c.copy->string());
            made.push_back(std::move(c));
            continue;
          }
          c.copy = makeHistoryCopy(entry.path, folder, c.error);
          if (c.copy && token.stopRequested()) {
            removeWithSidecar(*c.copy);
            break;
          }
          if (c.copy) kept.insert(c.copy->string());
          made.push_back(std::move(c));
        }
        if (!token.stopRequested()) removeDuplicateStrays(found, kept);
        return made;
      },
      [this, tell, ids = std::move(ids)](std::vector<HistoryCopy> made) {
        for (const Uuid& id : ids) copiesUnderWay_.erase(id);
        CaptureHistory next = *history_;
        bool changed = false, failed = false;
        std::vector<std::string> unwanted;
        for (const HistoryCopy& c : made) {
          if (!c.copy) {
            if (c.sourceGone) continue;
            failed = true;
            if (tell) tellHistoryProblem(HistoryProblem::copyFailed, c.error);
            continue;
          }
          bool taken = false;
          next.update(c.id, [&](HistoryEntry& entry) {
            if (entry.path != c.source || entry.copyPath) return;
            entry.copyPath = c.copy->string();
            taken = true;
          });
          changed |= taken;
          // The entry left, or moved, while its copy was made.
          if (!taken) unwanted.push_back(c.copy->string());
        }
        if (!unwanted.empty()) {
          std::vector<HistoryEntry> removed;
          for (const std::string& path : unwanted) {
            HistoryEntry copy;
            copy.path = path;
            removed.push_back(std::move(copy));
          }
          deleteHistoryCopies(removed);
        }
        if (changed) {
          setHistory(std::move(next));
          saveHistory();
        }
        if (tell && !failed) {
          problemsTold_.erase(HistoryProblem::copyFailed);
          restoreHistoryCopies();
        }
      });
}

void HistoryService::restoreHistoryCopies(bool strays) {
  // Quietly: the capture whose copy failed has told the person already.
  std::vector<HistoryEntry> missing;
  for (const HistoryEntry& entry : history_->entries)
    if (needsHistoryCopy(entry)) missing.push_back(entry);
  copyIntoHistory(std::move(missing), false, strays);
}

std::vector<std::filesystem::path> HistoryService::leftoverFolders() const {
  const AppPaths& paths = paths_;
  std::vector<std::filesystem::path> folders = {state_.preferences().saveFolder(paths.saveFolders),
                                                state_.preferences().saveFolder(paths.saveFolders, CaptureKind::recording),
                                                paths.historyFolder(), paths.dataFolder};
  for (const std::filesystem::path& folder : paths.holdingFolders()) folders.push_back(folder);
  if (!paths.stateFolder.empty()) folders.push_back(paths.savingFolder());
  return folders;
}

void HistoryService::remember(HistoryEntry entry) {
  if (waitsForLoad([this, entry] { remember(entry); })) return;
  if (!state_.preferences().keepHistory) return;
  CaptureHistory next = *history_;
  bool known = std::any_of(next.entries.begin(), next.entries.end(), [&](const auto& e) { return e.id == entry.id; });
  if (known) {
    std::string oldPath;
    std::optional<HistoryEntry> toCopy;
    const std::filesystem::path folder = paths_.historyFolder();
    next.update(entry.id, [&](HistoryEntry& stored) {
      oldPath = stored.path;
      stored.path = entry.path;
      if (entry.bytes) stored.bytes = entry.bytes;
      if (entry.name) stored.name = entry.name;
      // A file that was its own copy and left the history folder (saved
      // from there) is no copy any more: the copy would name a moved file.
      if (stored.copyPath != oldPath || oldPath == entry.path) return;
      stored.copyPath.reset();
      if (HistoryRetention::isInside(entry.path, folder)) stored.copyPath = entry.path;
      else if (needsHistoryCopy(stored)) toCopy = stored;
    });
    setHistory(std::move(next));
    saveHistory();
    if (toCopy) copyIntoHistory({*toCopy}, false);
    if (oldPath != entry.path) {
      Q_EMIT captureMoved(oldPath, entry.path);
    }
    return;
  }
  if (HistoryRetention::isInside(entry.path, paths_.historyFolder())) entry.copyPath = entry.path;
  std::vector<HistoryEntry> left = next.add(entry, historyLimit());
  setHistory(std::move(next));
  deleteHistoryCopies(left);
  saveHistory();
  // Without a copy the entry still keeps its own path; the copy is tried
  // again at the next capture and the next start.
  if (needsHistoryCopy(entry)) copyIntoHistory({entry}, true);
  Q_EMIT captureRemembered(entry);
  if (!left.empty()) Q_EMIT capturesForgotten();
}

void HistoryService::deleteHistoryCopies(const std::vector<HistoryEntry>& removed) {
  if (removed.empty()) return;
  std::vector<std::string> files =
      HistoryRetention::deletableFiles(removed, history_->entries, paths_.historyFolder());
  if (files.empty()) return;
  // After the copies asked before, on their lane.
  Background::run(Background::lane(historyCopiesLane), [files = std::move(files)] {
    for (const std::string& path : files) {
      std::error_code error;
      std::filesystem::remove(path, error);
      std::filesystem::remove(sidecar(path), error);
    }
  });
}

void HistoryService::historyTurnedOn() {
  if (waitsForLoad([this] { historyTurnedOn(); })) return;
  saveHistory(false);
}

void HistoryService::applyHistoryRetention() {
  if (waitsForLoad([this] { applyHistoryRetention(); })) return;
  CaptureHistory next = *history_;
  std::vector<HistoryEntry> removed = next.apply(historyLimit());
  if (removed.empty()) return;
  setHistory(std::move(next));
  deleteHistoryCopies(removed);
  saveHistory();
  Q_EMIT capturesForgotten();
}

void HistoryService::clearHistory() {
  if (waitsForLoad([this] { clearHistory(); })) return;
  std::vector<HistoryEntry> removed = history_->entries;
  setHistory(CaptureHistory{});
  deleteHistoryCopies(removed);
  saveHistory();
  Q_EMIT cleared();
}

void HistoryService::historyDiskUsage(QObject* context, std::function<void(std::int64_t)> done) const {
  Background::run(
      Background::pool(), context,
      [history = history_, folder = paths_.historyFolder()] {
        return HistoryRetention::diskUsage(history->entries, folder, [](const std::string& path) {
          std::error_code error;
          auto size = std::filesystem::file_size(path, error);
          return error ? std::optional<std::int64_t>() : std::optional<std::int64_t>(static_cast<std::int64_t>(size));
        });
      },
      std::move(done));
}

void HistoryService::pruneHistory() {
  if (waitsForLoad([this] { pruneHistory(); })) return;
  pruneHistory(fileExists);
}

void HistoryService::pruneHistory(const FileExistsTest& exists) {
  // Pruning changes only entries whose file is gone: when every file is
  // there, a long history isn't copied and compared for nothing.
  bool allThere = std::all_of(history_->entries.begin(), history_->entries.end(),
                              [&](const HistoryEntry& entry) { return exists(entry.path); });
  if (allThere && !problemsTold_.contains(HistoryProblem::notSaved)) return;
  CaptureHistory next = *history_;
  CaptureHistory::Pruned pruned = next.prune(exists);
  // Nothing gone or moved: the file already holds this, unless it couldn't be written.
  if (next == *history_ && !problemsTold_.contains(HistoryProblem::notSaved)) return;
  setHistory(std::move(next));
  deleteHistoryCopies(pruned.removed);
  saveHistory();
  // Entries that now point at their history copy take their index entry along.
  for (const HistoryMove& move : pruned.moved) Q_EMIT entryRepointed(move.oldPath, move.newPath);
  if (!pruned.removed.empty()) Q_EMIT capturesForgotten();
}

void HistoryService::pruneHistoryInBackground() {
  if (waitsForLoad([this] { pruneHistoryInBackground(); })) return;
  Background::run(
      Background::pool(), this,
      [history = history_] {
        auto gone = std::make_shared<std::unordered_set<std::string>>();
        for (const HistoryEntry& entry : history->entries) {
          if (fileExists(entry.path)) continue;
          gone->insert(entry.path);
          if (entry.copyPath && !fileExists(*entry.copyPath)) gone->insert(*entry.copyPath);
        }
        return gone;
      },
      [this](std::shared_ptr<std::unordered_set<std::string>> gone) {
        if (gone->empty() && !problemsTold_.contains(HistoryProblem::notSaved)) return;
        // Only what was gone is looked at again: it may be back, and
        // captures remembered meanwhile are there.
        pruneHistory([gone](const std::string& path) { return !gone->contains(path) || fileExists(path); });
      });
}

void HistoryService::forgetDeleted(const HistoryEntry& entry) {
  if (waitsForLoad([this, entry] { forgetDeleted(entry); })) return;
  CaptureHistory next = *history_;
  next.remove(entry.id);
  setHistory(std::move(next));
  saveHistory(false);
  Q_EMIT capturesForgotten();
}

void HistoryService::restoreDeleted(const HistoryEntry& entry) {
  if (waitsForLoad([this, entry] { restoreDeleted(entry); })) return;
  if (!state_.preferences().keepHistory) return;
  CaptureHistory next = *history_;
  next.add(entry, std::nullopt);
  setHistory(std::move(next));
  saveHistory(false);
  applyHistoryRetention();
  Q_EMIT captureRemembered(entry);
}

}  // namespace pictrove
