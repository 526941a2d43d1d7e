/*
 * Derives an entry's names and present location from its stored paths, and turns the entry into
 * JSON and back. Writing drops fractions of a second, so an entry read back can differ from the
 * one written.
 */
#include "Core/History/HistoryEntry.h"

#include <cmath>

#include "Core/Base/FilePath.h"
#include "Core/Base/StrictJson.h"

namespace pictrove {

std::string HistoryEntry::fileName() const { return FilePath::lastComponent(path); }

// Without a given name, "/a/Shot.png" shows as "Shot".
std::string HistoryEntry::displayName() const { return name ? *name : FilePath::stem(fileName()); }

std::optional<std::filesystem::path> HistoryEntry::existingURL(const FileExistsTest& fileExists) const {
  if (fileExists(path)) return std::filesystem::path(path);
  if (copyPath && fileExists(*copyPath)) return std::filesystem::path(*copyPath);
  return std::nullopt;
}

Json HistoryEntry::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "path", path);
  json::put(out, "kind", kind);
  // Floor goes to the earlier second, also before 1970: 10.9 becomes 10 and -0.5 becomes -1.
  out["date"] = Iso8601::toJson(Date{std::floor(date.secondsSince1970)});
  json::put(out, "pixelWidth", pixelWidth);
  json::put(out, "pixelHeight", pixelHeight);
  json::put(out, "bytes", bytes);
  json::put(out, "copyPath", copyPath);
  json::put(out, "name", name);
  return out;
}

std::optional<HistoryEntry> HistoryEntry::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  HistoryEntry entry;
  const Json* date = json::member(v, "date");
  auto parsedDate = date ? Iso8601::fromJson(*date) : std::nullopt;
  // The chain stops at the first member that fails; by then `entry` may be partly filled, which is
  // why it stays local and is dropped.
  if (!parsedDate || !json::field(v, "id", entry.id) || !json::field(v, "path", entry.path) ||
      !json::field(v, "kind", entry.kind) || !json::field(v, "pixelWidth", entry.pixelWidth) ||
      !json::field(v, "pixelHeight", entry.pixelHeight) || !strictJson::optionalMember(v, "bytes", entry.bytes) ||
      !strictJson::optionalMember(v, "copyPath", entry.copyPath) || !strictJson::optionalMember(v, "name", entry.name))
    return std::nullopt;
  entry.date = *parsedDate;
  return entry;
}

}  // namespace pictrove
