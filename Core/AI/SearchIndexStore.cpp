#include "Core/AI/SearchIndexStore.h"

#include "Core/Base/AtomicFile.h"
#include "Core/Base/StoredJsonText.h"

namespace pictrove {

CaptureSearchIndex SearchIndexStore::load() {
  std::error_code error;
  auto bytes = AtomicFile::read(url_, error);
  moveAsideBeforeSave_ = bool(error);
  if (!bytes) return {};
  auto index = StoredJsonText::read<CaptureSearchIndex>(*bytes);
  if (!index) {
    AtomicFile::moveAside(url_);
    return {};
  }
  return std::move(*index);
}

std::error_code SearchIndexStore::save(const CaptureSearchIndex& index) {
  std::error_code error;
  if (url_.has_parent_path()) std::filesystem::create_directories(url_.parent_path(), error);
  if (error) return error;
  if (moveAsideBeforeSave_) {
    if ((error = AtomicFile::moveAside(url_)) && error != std::errc::no_such_file_or_directory) return error;
    moveAsideBeforeSave_ = false;
  }
  // Text read from the person's screenshots: private like the history.
  return AtomicFile::write(url_, StoredJsonText::compact(index.toJson()), 0600);
}

void SearchIndexStore::remove() const {
  std::error_code ignored;
  std::filesystem::remove(url_, ignored);
}

}  // namespace pictrove
