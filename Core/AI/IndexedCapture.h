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
};

}  // namespace pictrove
