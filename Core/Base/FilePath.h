#pragma once
// Lexical rules over absolute path strings; nothing here touches the disk.
#include <string>
#include <string_view>

namespace pictrove::FilePath {

// "." and ".." resolved, repeated and trailing separators dropped, a leading
// "~" replaced by the home folder ($HOME) when one is known.
std::string standardized(std::string_view path);

// Whether `path`, standardized, lies below `folder`, standardized: the
// folder's path followed by "/" must start it, so neither the folder itself
// nor a sibling whose name merely starts the same counts.
bool isInside(std::string_view path, std::string_view folder);

// "/a/b/Shot 1.png" → "Shot 1.png"; trailing separators are ignored.
std::string lastComponent(std::string_view path);

// The folder part: "/a/b/Shot.png" → "/a/b"; "/Shot.png" → "/"; "Shot" → "".
std::string folder(std::string_view path);

// The text after the last dot of a file name, or "" when there is none (a
// leading dot starts a name, not an extension).
std::string extension(std::string_view fileName);

// The file name without its last extension: "Shot 09.26.53.png" → "Shot 09.26.53".
std::string stem(std::string_view fileName);

// `path` with a leading home folder written as "~": only where the home
// folder starts the path and a separator or the end follows it.
std::string abbreviatingHome(std::string_view path, std::string_view home);

// `folder` and `name` joined by one separator.
std::string appending(std::string_view folder, std::string_view name);

// The path written so that no program reads it as an option: one that
// starts with "-" gets "./" before it.
std::string notAnOption(std::string_view path);

}  // namespace pictrove::FilePath
