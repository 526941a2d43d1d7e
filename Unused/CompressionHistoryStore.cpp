/*
 * Keeps the compression history in one JSON file that is read and written whole.
 */
#include "Unused/CompressionHistoryStore.h"

#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"

namespace pictrove::engine::CompressionHistoryStore {

std::filesystem::path file(const std::filesystem::path& dataFolder) { return dataFolder / "Compressions.json"; }

std::vector<CompressionRecord> load(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  std::vector<CompressionRecord> records;
  auto text = AtomicFile::read(path);
  auto parsed = text ? json::parse(*text) : std::nullopt;
  if (!parsed || !json::readEach(*parsed, records)) {
    // An unreadable file is set aside, so the next `save` doesn't write over it, and the history
    // starts again empty.
    AtomicFile::moveAside(path);
    return {};
  }
  return records;
}

std::error_code save(const std::filesystem::path& path, const std::vector<CompressionRecord>& records) {
  std::error_code error;
  error = PrivateDirectory::makeMissing(path.parent_path());
  if (error) return error;
  return AtomicFile::write(path, json::dump(json::write(records)), 0600);
}

// Rewrites the whole list to add one record, so calls for the same path must not overlap: the
// later save would drop the other's record.
std::error_code append(const std::filesystem::path& path, const CompressionRecord& record) {
  std::vector<CompressionRecord> records = load(path);
  records.push_back(record);
  return save(path, records);
}

}  // namespace pictrove::engine::CompressionHistoryStore
