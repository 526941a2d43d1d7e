#include "Core/AI/SearchIndexStore.h"

#include "Core/Base/AtomicFile.h"
#include "Core/Base/StoredJsonText.h"

namespace pictrove {

CaptureSearchIndex SearchIndexStore::load() const {
  auto bytes = AtomicFile::read(url_);
  if (!bytes) return {};
  auto index = StoredJsonText::read<CaptureSearchIndex>(*bytes);
  if (!index) {
    AtomicFile::moveAside(url_);
    return {};
  }
  return std::move(*index);
}

std::error_code SearchIndexStore::save(const CaptureSearchIndex& index) const {
  std::error_code error;
  if (url_.has_parent_path()) std::filesystem::create_directories(url_.parent_path(), error);
  if (error) return error;
  // Text read from the person's screenshots: private like the history.
  return AtomicFile::write(url_, StoredJsonText::compact(index.toJson()), 0600);
}

void SearchIndexStore::remove() const {
  std::error_code ignored;
  std::filesystem::remove(url_, ignored);
}

}  // namespace pictrove
