/*
 * Reads the request log from its file and writes it back whole. A load records what it found wrong
 * and whether the old file must still be moved aside, and the next save acts on that before it
 * writes. Saves also hand each entry's encoded text on to the next save.
 */
#include "Core/Agents/AgentLogStore.h"

#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/StoredFile.h"

namespace pictrove {

AgentLog AgentLogStore::load() {
  StoredFile::Read read = StoredFile::read(url_, largestFile);
  problem_ = read.problem;
  moveAsideBeforeSave_ = read.moveAsideBeforeSave;
  auto& bytes = read.bytes;
  if (!bytes) return {};
  auto document = json::parse(*bytes);
  std::vector<AgentLogEntry> entries;
  const Json* list = document ? json::member(*document, "entries") : nullptr;
  if (list == nullptr || !json::readEach(*list, entries)) {
    // Text that isn't JSON, or has no readable "entries" list, is set aside so that the next save
    // doesn't overwrite it.
    AtomicFile::moveAside(url_);
    return {};
  }
  AgentLog log;
  log.entries = std::move(entries);
  return log;
}

std::error_code AgentLogStore::save(const AgentLog& log) {
  std::error_code error;
  if (url_.has_parent_path()) error = PrivateDirectory::makeMissing(url_.parent_path());
  if (error) return error;
  // The flag is cleared only once the file is moved or found to be gone, so after a failed move
  // the next save tries again.
  if (moveAsideBeforeSave_) {
    if ((error = AtomicFile::moveAside(url_)) && error != std::errc::no_such_file_or_directory) return error;
    moveAsideBeforeSave_ = false;
  }
  // The compact form of {"entries": [...]}, from the texts kept where an
  // entry is the same as when it was last written.
  std::unordered_map<Uuid, Encoded> encoded;
  encoded.reserve(log.entries.size());
  std::string text = "{\"entries\":[";
  for (const AgentLogEntry& entry : log.entries) {
    const std::string* piece = nullptr;
    // The id alone isn't enough: the whole entry must match, or a changed entry that kept its id
    // would be written with its old text.
    if (auto kept = encoded.find(entry.id); kept != encoded.end() && kept->second.entry == entry) {
      piece = &kept->second.text;
    } else if (auto before = encoded_.find(entry.id); before != encoded_.end() && before->second.entry == entry) {
      piece = &encoded.insert_or_assign(entry.id, before->second).first->second.text;
    } else {
      piece = &encoded.insert_or_assign(entry.id, Encoded{entry, json::dump(entry.toJson())}).first->second.text;
    }
    if (&entry != &log.entries.front()) text += ',';
    text += *piece;
  }
  text += "]}";
  // Replacing the map forgets entries that have left the log, so it doesn't outgrow the log.
  encoded_ = std::move(encoded);
  // Who asked for what, and when: private like the history.
  return AtomicFile::write(url_, text, 0600);
}

}  // namespace pictrove
