#include "Core/Base/FileDefaultsStore.h"

#include <utility>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/StoredFile.h"

namespace pictrove {

namespace {

// Values nested deeper than this are written on one line. A value someone
// nested deep keeps its size instead of gaining a line and an indentation
// per level at every write.
constexpr std::size_t indentedLevels = 8;

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Two-space indentation, one member or element per line, as far down as
// `indentedLevels`.
void writeText(std::string& out, const Json& value, std::size_t level) {
  if (!value.is_structured() || value.empty() || level >= indentedLevels) {
    out += compact(value);
    return;
  }
  const std::string inner(2 * (level + 1), ' ');
  out += value.is_object() ? "{\n" : "[\n";
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += inner;
    if (value.is_object()) out += compact(Json(it.key())) + ": ";
    writeText(out, it.value(), level + 1);
  }
  out += "\n" + std::string(2 * level, ' ') + (value.is_object() ? "}" : "]");
}

}  // namespace

FileDefaultsStore::FileDefaultsStore(std::filesystem::path path, CoalescedFile::Schedule schedule)
    : file_(std::move(path), {0600, std::nullopt}, std::move(schedule)) {
  StoredFile::Read read = StoredFile::read(file_.path(), largestFile);
  problem_ = read.problem;
  // A file that is there but can't be moved aside is kept like one that can't be parsed.
  unreadable_ = read.moveAsideBeforeSave;
  auto& bytes = read.bytes;
  if (!bytes) return;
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
  std::string text;
  writeText(text, values_, 0);
  // The file that couldn't be read is kept aside before the first write.
  file_.write(text + "\n", std::exchange(unreadable_, false));
}

}  // namespace pictrove
