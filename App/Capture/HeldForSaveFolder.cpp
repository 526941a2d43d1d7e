/*
 * Holds on to screenshots that couldn't go to the save folder yet and moves them there once it
 * takes them. add and resume fill the waiting list, the timer calls tryNow, which moves files on a
 * background lane, and moved then prunes the list and brings history, cards and the toast up to
 * date. save mirrors the list in a file, from which resume picks it up again.
 */
#include "App/Capture/HeldForSaveFolder.h"

#include <algorithm>

#include "App/Capture/ScreenshotFile.h"
#include "App/History/HistoryService.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "App/Shell/ShellWindows.h"
#include "Background/Background.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Json.h"

namespace pictrove {

namespace {

constexpr double toldSeconds = 6;

// The status is that of the path itself, so a symbolic link, a folder or a path that can't be
// examined counts as not there.
bool isThere(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error));
}

// Whether `folder` can take a file of `bytes` now: a folder that isn't there
// may yet be made; one on a disk without room can't take it, and a copy
// tried there would only fill it again.
bool hasRoom(const std::filesystem::path& folder, std::uintmax_t bytes) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return true;
  const std::filesystem::space_info space = std::filesystem::space(folder, error);
  // If the free space can't be read, the move is tried anyway.
  return error || space.available >= bytes;
}

}  // namespace

HeldForSaveFolder::HeldForSaveFolder(Uses uses, const char* lane) : uses_(std::move(uses)), lane_(lane) {
  timer_.setInterval(retryInterval);
  connect(&timer_, &QTimer::timeout, this, &HeldForSaveFolder::tryNow);
}

void HeldForSaveFolder::add(const Uuid& id, const std::filesystem::path& file) {
  // Entries are told apart by file, not by id, so the same file never waits twice.
  if (waits(file)) return;
  waiting_.push_back({id, file});
  save();
  // Starting a running timer begins its interval anew, so the next try comes a full interval after
  // the latest add.
  timer_.start();
}

bool HeldForSaveFolder::waits(const std::filesystem::path& file) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.file == file; });
}

void HeldForSaveFolder::resume() {
  // Without a state folder the list lives in memory only, and there is nothing to resume.
  if (uses_.paths.stateFolder.empty()) return;
  Background::run(
      Background::lane(lane_), this,
      [list = listFile()] {
        std::vector<Waiting> found;
        std::optional<Json> read;
        if (auto text = AtomicFile::read(list)) read = json::parse(*text);
        if (!read || !read->is_object() || !read->contains("waiting") || !(*read)["waiting"].is_array()) return found;
        for (const Json& item : (*read)["waiting"]) {
          // A missing key reads as null and fails the string check, so a bad entry is skipped and
          // the others are kept.
          if (!item.is_object() || !item.value("id", Json()).is_string() || !item.value("file", Json()).is_string())
            continue;
          std::optional<Uuid> id = Uuid::parse(item["id"].get<std::string>());
          std::filesystem::path file = item["file"].get<std::string>();
          if (id && isThere(file)) found.push_back({*id, file});
        }
        return found;
      },
      [this](std::vector<Waiting> found) {
        // Files may have been added while the list was being read; those already waiting aren't
        // entered again.
        for (const Waiting& w : found)
          if (!waits(w.file)) waiting_.push_back(w);
        // Writes the merged list back, without the entries dropped while reading.
        save();
        if (!waiting_.empty()) timer_.start();
      });
}

void HeldForSaveFolder::tryNow() {
  // A slow move can outlast the interval; the flag keeps a second try from moving the same files.
  if (trying_ || waiting_.empty()) return;
  trying_ = true;
  // Read anew for each try, so a save folder changed in the meantime is used.
  const std::filesystem::path folder = uses_.state.preferences().saveFolder(uses_.paths.saveFolders);
  Background::run(
      Background::lane(lane_), this,
      [waiting = waiting_, folder] {
        std::pair<std::vector<Moved>, std::vector<std::filesystem::path>> done;
        for (const Waiting& w : waiting) {
          std::error_code error;
          const std::uintmax_t bytes = std::filesystem::file_size(w.file, error);
          if (error) {
            // Only a file that is really gone is given up; one whose size can't be read for
            // another reason stays for the next try.
            if (!isThere(w.file)) done.second.push_back(w.file);
            continue;
          }
          // Room is checked per file, after the moves before it: with 5 MB free, an 8 MB file
          // stays and a 3 MB one after it still goes.
          if (!hasRoom(folder, bytes)) continue;
          auto target = ScreenshotFile::moveInto(w.file, folder);
          if (auto* placed = std::get_if<std::filesystem::path>(&target)) done.first.push_back({w.id, w.file, *placed});
        }
        return done;
      },
      [this](std::pair<std::vector<Moved>, std::vector<std::filesystem::path>> done) {
        moved(done.first, done.second);
      });
}

void HeldForSaveFolder::moved(const std::vector<Moved>& moves, const std::vector<std::filesystem::path>& gone) {
  trying_ = false;
  // Only files that were moved or are gone leave the list; failed ones, and any added during the
  // try, go on waiting.
  auto settled = [&](const Waiting& w) {
    return std::any_of(moves.begin(), moves.end(), [&](const Moved& m) { return m.from == w.file; }) ||
           std::find(gone.begin(), gone.end(), w.file) != gone.end();
  };
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), settled), waiting_.end());
  if (waiting_.empty()) timer_.stop();
  if (moves.empty() && gone.empty()) return;
  save();
  for (const Moved& move : moves) {
    const std::vector<HistoryEntry>& entries = uses_.history.history().entries;
    auto known = std::find_if(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.id == move.id; });
    if (known != entries.end()) {
      // Changes a copy, since the entries are only borrowed from the history, and remember hands
      // the new path over.
      HistoryEntry entry = *known;
      entry.path = move.to.string();
      uses_.history.remember(entry);
    }
    if (QuickAccessController* cards = uses_.windows.cards)
      if (std::optional<CaptureItem> item = cards->item(move.id)) {
        item->url = move.to;
        item->isSaved = true;
        cards->update(*item);
      }
  }
  // Files that merely disappeared are dropped without a toast.
  if (moves.empty()) return;
  const std::filesystem::path last = moves.back().to;
  // Holds copies of the callback and the path, so it doesn't depend on this object when the person
  // uses it later.
  auto reveal = [reveal = uses_.reveal, last] {
    if (reveal) reveal(last);
  };
  if (moves.size() == 1) {
    uses_.toast.showSaved(last, uses_.paths.home, QStringLiteral("checkmark.circle"), toldSeconds, reveal);
    return;
  }
  // One try moves everything into a single folder, so the last file's parent stands for them all.
  const QString folder =
      QString::fromStdString(FilePath::abbreviatingHome(last.parent_path().string(), uses_.paths.home.string()));
  uses_.toast.show(QObject::tr("Saved %1 screenshots in %2").arg(moves.size()).arg(folder),
                   QStringLiteral("checkmark.circle"), toldSeconds, {QObject::tr("Show in Folder"), reveal});
}

void HeldForSaveFolder::save() {
  if (uses_.paths.stateFolder.empty()) return;
  Json list = Json::array();
  for (const Waiting& w : waiting_) list.push_back(Json{{"id", w.id.string()}, {"file", w.file.string()}});
  Json text = Json::object();
  text["waiting"] = list;
  Background::run(Background::lane(lane_), [file = listFile(), bytes = json::dump(text)] {
    // An empty list removes the file instead of writing it. The comparison relies on the dump
    // having no spaces, so a change to its format has to be matched here.
    if (bytes == R"({"waiting":[]})") {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
      return;
    }
    // Mode 0600 lets only the owner read or write the list, which holds file paths.
    AtomicFile::write(file, bytes, 0600);
  });
}

}  // namespace pictrove
