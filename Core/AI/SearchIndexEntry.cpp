/*
 * Builds index entries, with the text cut to the index's limit, and converts them to and from JSON
 * objects.
 */
#include "Core/AI/SearchIndexEntry.h"

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/Base/StrictJson.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

SearchIndexEntry SearchIndexEntry::make(std::string path, std::string_view text,
                                        std::optional<std::string> smartName) {
  return {std::move(path), Unicode::prefixGraphemes(text, CaptureSearchIndex::textLimit), std::move(smartName)};
}

Json SearchIndexEntry::toJson() const {
  Json object = Json::object();
  json::put(object, "path", path);
  json::put(object, "text", text);
  json::put(object, "smartName", smartName);
  return object;
}

std::optional<SearchIndexEntry> SearchIndexEntry::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  SearchIndexEntry entry;
  // Members are read into a local entry, so a failure midway gives no entry rather than a
  // half-filled one. Members with other names are not looked at and don't make it fail.
  if (!strictJson::required(v, "path", entry.path) || !strictJson::required(v, "text", entry.text) ||
      !strictJson::optionalMember(v, "smartName", entry.smartName))
    return std::nullopt;
  return entry;
}

}  // namespace pictrove
