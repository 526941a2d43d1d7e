/*
 * Reads the history file into memory and writes it back. `load` notes whether the file on disk
 * holds something it couldn't take in, and the next `save` acts on that note before writing, so
 * load first.
 */
#include "Core/History/HistoryStore.h"

#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/StoredFile.h"
#include "Core/Base/StoredJsonText.h"

namespace pictrove {

CaptureHistory HistoryStore::load() {
  moveAsideBeforeSave_ = false;
  StoredFile::Read read = StoredFile::read(url_, largestFile);
  problem_ = read.problem;
  // A file that is there but can't be read must survive the next save.
  moveAsideBeforeSave_ = read.moveAsideBeforeSave;
  auto& bytes = read.bytes;
  if (!bytes) return {};
  auto parsed = json::parse(*bytes);
  auto history = parsed ? CaptureHistory::fromJson(*parsed) : std::nullopt;
  if (!history) {
    moveAsideBeforeSave_ = true;
    return {};
  }
  // Fewer entries than the file lists means some were left out, and overwriting would lose them.
  if (history->entries.size() != parsed->at("entries").size()) moveAsideBeforeSave_ = true;
  return std::move(*history);
}

std::string HistoryStore::encode(const CaptureHistory& history) { return StoredJsonText::pretty(history.toJson()) + "\n"; }

std::error_code HistoryStore::save(const CaptureHistory& history) {
  std::error_code error;
  if (url_.has_parent_path()) {
    // The data folder holds the person's captures' records: ours alone.
    if ((error = PrivateDirectory::makeMissing(url_.parent_path()))) return error;
  }
  if (moveAsideBeforeSave_) {
    // A file that has gone in the meantime leaves nothing to preserve, so saving goes on.
    if ((error = AtomicFile::moveAside(url_)) && error != std::errc::no_such_file_or_directory) return error;
    // Cleared only after the move succeeded, so a failed move is tried again by the next save.
    moveAsideBeforeSave_ = false;
  }
  return AtomicFile::write(url_, encode(history), 0600);
}

}  // namespace pictrove
