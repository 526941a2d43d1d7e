#pragma once
// Reads the search index file in one pass when it is laid out as this program
// writes it: an object whose only member is "entries", each entry an object
// of "path", "text" and maybe "smartName", nothing else. The file holds the
// text of every capture, tens of megabytes; read this way it takes a fraction
// of the time a general JSON reader needs. Anything else (another member, a
// repeated member, a value of another type, a character a JSON reader must
// judge) is left to the general reader, which answers for every other file.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Core/AI/IndexedCapture.h"
#include "Core/AI/SearchIndexEntry.h"
#include "Core/Base/ByteArena.h"

namespace pictrove::SearchIndexScanner {

// The entries by key, or none when the text is not laid out so.
std::optional<std::map<std::string, SearchIndexEntry>> entries(std::string_view text);

// Fills up to `room` bytes at `into` with the next bytes of the file: how
// many, 0 at its end, none when it can't be read.
using Source = std::function<std::optional<std::size_t>(char* into, std::size_t room)>;
// The same, read from `source` about `block` bytes at a time, so that the
// whole file is never held at once. A source that fails ends the reading
// as if the file ended there.
std::optional<std::map<std::string, SearchIndexEntry>> entries(const Source& source, std::size_t block = 1 << 20);
// The same, each text laid down after those `texts` holds.
std::optional<std::map<std::string, IndexedCapture>> entries(const Source& source, ByteArena& texts,
                                                              std::size_t block = 1 << 20);

// Calls `visit(key, entry, text)` for each entry as it is read, holding
// only that one: false when the text is not laid out so, or `visit`
// answered false.
using Visit = std::function<bool(std::string_view key, const IndexedCapture& entry, std::string_view text)>;
bool each(const Source& source, const Visit& visit, std::size_t block = 1 << 20);

}  // namespace pictrove::SearchIndexScanner
