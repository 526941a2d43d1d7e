#include "Core/Base/FileDefaultsStore.h"

#include "Core/Base/AtomicFile.h"

namespace pictrove {

FileDefaultsStore::FileDefaultsStore(std::filesystem::path path) : path_(std::move(path)) {
  auto bytes = AtomicFile::read(path_);
  if (!bytes) return;  // no file yet
  auto parsed = json::parse(*bytes);
  if (parsed && parsed->is_object()) {
    values_ = std::move(*parsed);
  } else {
    unreadable_ = true;
  }
}

std::optional<Json> FileDefaultsStore::value(std::string_view key) const {
  const Json* v = json::member(values_, key);
  if (v == nullptr) return std::nullopt;
  return *v;
}

void FileDefaultsStore::setValue(std::string_view key, const Json& value) {
  values_[std::string(key)] = value;
  flush();
}

void FileDefaultsStore::removeValue(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  flush();
}

void FileDefaultsStore::flush() {
  std::error_code ignored;
  std::filesystem::create_directories(path_.parent_path(), ignored);
  if (unreadable_) {
    if (auto error = AtomicFile::moveAside(path_)) {
      lastWriteError_ = error;
      return;  // never write over a file that could not be kept
    }
    unreadable_ = false;
  }
  lastWriteError_ = AtomicFile::write(path_, values_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", 0600);
}

}  // namespace pictrove
