// What the History window's tiles and the other ways in do with one entry.
#include "App/Editor/EditorOpener.h"
#include "App/History/HistoryService.h"
#include "App/Shell/FileManager.h"
#include "App/Shell/ShellWindows.h"
#include "Core/Base/FilePath.h"
#include "Core/History/HistoryRetention.h"
#include "Imaging/BackingScale.h"
#include "Imaging/ImageExporter.h"
#include "Platform/Trash.h"

namespace pictrove {

namespace {

// A look that fails with an error counts as no file, and doesn't throw.
bool existsAt(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

std::optional<std::filesystem::path> HistoryService::file(const HistoryEntry& entry) const {
  return entry.existingURL(existsAt);
}

void HistoryService::openInDefaultApp(const HistoryEntry& entry) {
  auto found = file(entry);
  if (!found) {
    pruneHistory();
    return;
  }
  FileManager::open(opener_, alerts_, alive_, *found);
}

// Opens a screenshot in the editor. A recording, a missing file and an image that won't load all
// end in pruneHistory().
void HistoryService::edit(const HistoryEntry& entry) {
  auto found = entry.kind == CaptureKind::screenshot ? file(entry) : std::nullopt;
  auto image = found ? ImageExporter::load(*found) : std::nullopt;
  if (!image) {
    pruneHistory();
    return;
  }
  EditorOpener* editor = windows_.editor;
  if (editor == nullptr) return;
  // Never write back into the holding or the history folder.
  std::optional<std::filesystem::path> writeBack = *found;
  if (paths_.isHeld(*found) || HistoryRetention::isInside(found->string(), paths_.historyFolder()))
    writeBack.reset();
  editor->open(*image, BackingScale::of(*image), writeBack, FilePath::stem(found->filename().string()), entry.id);
}


// Describes the entry's file as a saved capture. The id is new at each call and not the entry's
// own, so two items made from one entry don't match by id. Only screenshots have their scale read
// from the file; others get 1.
std::optional<CaptureItem> HistoryService::captureItem(const HistoryEntry& entry) const {
  auto found = file(entry);
  if (!found) return std::nullopt;
  CaptureItem item;
  item.id = Uuid::random();
  item.url = *found;
  item.kind = entry.kind;
  item.isSaved = true;
  item.pixelSize = Size{double(entry.pixelWidth), double(entry.pixelHeight)};
  item.scale = entry.kind == CaptureKind::screenshot ? BackingScale::of(*found) : 1;
  return item;
}

void HistoryService::copy(const HistoryEntry& entry) {
  auto item = captureItem(entry);
  if (!item) return pruneHistory();
  Q_EMIT copyAsked(*item);
}

void HistoryService::pin(const HistoryEntry& entry) {
  auto item = captureItem(entry);
  if (!item) return pruneHistory();
  Q_EMIT pinAsked(*item);
}

void HistoryService::send(const HistoryEntry& entry, const std::optional<Uuid>& destination) {
  auto found = file(entry);
  if (!found) {
    pruneHistory();
    return;
  }
  // The context noted for the capture belongs to its own path, also when
  // only History's copy is left.
  Q_EMIT sendAsked(*found, entry.path, destination);
}

void HistoryService::reveal(const HistoryEntry& entry) {
  auto found = file(entry);
  if (!found) {
    pruneHistory();
    return;
  }
  FileManager::reveal(opener_, alerts_, alive_, *found);
}

void HistoryService::deleteFromHistory(const HistoryEntry& entry) {
  // The waiting call keeps its own copy of the entry, since the caller's reference may be gone by
  // the time the history has loaded.
  if (waitsForLoad([this, entry] { deleteFromHistory(entry); })) return;
  CaptureHistory next = *history_;
  // An entry already gone ends it here: no file is touched and nothing is saved or announced.
  if (!next.remove(entry.id)) return;
  // Set before the files are picked, because deletableFiles() is given the entries that remain,
  // without this one.
  setHistory(std::move(next));
  std::vector<std::string> files =
      HistoryRetention::deletableFiles({entry}, history_->entries, paths_.historyFolder());
  for (const std::string& path : files) {
    std::filesystem::path file = path;
    // One error code for all, never read: a file that can't be moved or removed doesn't stop the
    // rest.
    std::error_code ignored;
    trash_.moveToTrash(file, ignored);
    // The sidecar of clip.mp4 is clip.repro.json. It is removed outright, not moved to the trash,
    // and a missing one is no error. The path is copied as replace_extension() changes it in
    // place.
    std::filesystem::remove(std::filesystem::path(file).replace_extension("repro.json"), ignored);
  }
  saveHistory();
  Q_EMIT capturesForgotten();
}

}  // namespace pictrove
