/*
 * Folds writes so that one writer at a time takes the newest text and texts overtaken while
 * waiting are skipped. `write` leaves its text in Pending and starts a writer only if none is on
 * its way; `writeOut` loops until no text is left. Pending is shared with the scheduled work,
 * which can therefore outlive the CoalescedFile.
 */
#include "Core/Base/CoalescedFile.h"

#include <sys/stat.h>

#include <mutex>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"

namespace pictrove {

struct CoalescedFile::Pending {
  std::filesystem::path path;
  Options options;
  std::mutex mutex;  // guards what follows
  std::optional<std::string> text;  // the newest, not yet written
  bool scheduled = false;           // a write is on its way and takes `text`
  bool keepFirst = false;
  std::error_code lastError;

  // Writes the newest text until none waits.
  void writeOut() {
    while (true) {
      std::string taken;
      bool keep = false;
      {
        std::lock_guard lock(mutex);
        if (!text) {
          // Cleared under the same lock that found no text, so a `write` arriving now either has
          // its text taken by this loop or starts a new writer.
          scheduled = false;
          return;
        }
        taken = std::move(*text);
        text.reset();
        keep = keepFirst;
      }
      // The lock is not held here, so a caller of `write` doesn't wait for the disk.
      std::error_code error = writeOnce(taken, keep);
      std::lock_guard lock(mutex);
      lastError = error;
      if (keep && !error) keepFirst = false;
    }
  }

  std::error_code writeOnce(const std::string& bytes, bool keep) const {
    std::error_code ignored;
    ignored = PrivateDirectory::makeMissing(path.parent_path());
    if (options.folderMode) ::chmod(path.parent_path().c_str(), *options.folderMode);
    // `keepFirst` stays set until a write succeeds. After a move that worked and a write that
    // failed, the next try finds no file to move, which is why a missing one is accepted.
    if (keep) {
      // Never written over a file that could not be kept.
      if (auto error = AtomicFile::moveAside(path); error && error != std::errc::no_such_file_or_directory)
        return error;
    }
    return AtomicFile::write(path, bytes, options.mode);
  }
};

CoalescedFile::CoalescedFile(std::filesystem::path path, Options options, Schedule schedule)
    : path_(std::move(path)), schedule_(std::move(schedule)), pending_(std::make_shared<Pending>()) {
  // Set before any work starts and left alone after, so the writer reads both without the lock.
  pending_->path = path_;
  pending_->options = options;
}

void CoalescedFile::write(std::string text, bool keepFirst) {
  {
    std::lock_guard lock(pending_->mutex);
    pending_->text = std::move(text);
    if (keepFirst) pending_->keepFirst = true;
    if (pending_->scheduled) return;
    pending_->scheduled = true;
  }
  // The lock has been released by now; `writeOut` takes the same mutex, which is not recursive.
  if (!schedule_) return pending_->writeOut();
  schedule_([pending = pending_] { pending->writeOut(); });
}

std::error_code CoalescedFile::lastError() const {
  std::lock_guard lock(pending_->mutex);
  return pending_->lastError;
}

}  // namespace pictrove
