#pragma once
#include <optional>
#include <string>

#include "Core/Base/Json.h"

namespace pictrove {

// What the search index knows of one capture file: the text read from it and
// the short name the AI gave it.
struct SearchIndexEntry {
  std::string path;
  std::string text;
  std::optional<std::string> smartName;

  // Keeps only the first `CaptureSearchIndex::textLimit` characters of `text`.
  static SearchIndexEntry make(std::string path, std::string_view text,
                               std::optional<std::string> smartName = std::nullopt);

  friend bool operator==(const SearchIndexEntry&, const SearchIndexEntry&) = default;

  Json toJson() const;
  // Strict: "path" and "text" must be strings; "smartName" may be absent or
  // null, else a string. The text is taken as stored, however long.
  static std::optional<SearchIndexEntry> fromJson(const Json& v);
};

}  // namespace pictrove
