#pragma once
#include <optional>
#include <string>

#include "Core/Base/ByteArena.h"

namespace pictrove {

// What the search index holds of one capture: a `SearchIndexEntry` whose
// text lies among the index's texts.
struct IndexedCapture {
  std::string path;
  ByteArena::Ref text;
  std::optional<std::string> smartName;
  // The path is the key the entry is held under and isn't held again: `path`
  // is empty then. Only a stored file may hold an entry under another key.
  bool pathIsKey = false;
};

}  // namespace pictrove
