#pragma once
// The per-user private folder for temporary files (drags, drops, exports,
// scratch, and held captures when nothing else can take them):
// $XDG_RUNTIME_DIR/pictrove, else $XDG_CACHE_HOME/pictrove/tmp
// (~/.cache/pictrove/tmp). Never the shared /tmp.
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "Core/Base/Environment.h"

namespace pictrove::PrivateFolder {

// Where the private root is, not made or checked; nothing when the
// environment names no place for it.
std::optional<std::filesystem::path> location(const Environment& environment);

// The private root, made when missing. Fails when it or a folder on the way
// is a link or belongs to someone else, or others may write into it
// (Core/Base/PrivateDirectory).
std::filesystem::path root(const Environment& environment, std::error_code& error);

// A folder inside the root (for example "Pictrove Drops"), checked the same way.
std::filesystem::path folder(const Environment& environment, std::string_view name, std::error_code& error);

// Creates `path` exclusively (no following links) with mode 0600 and writes
// `bytes`; an existing file is an error, never overwritten.
std::error_code createFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pictrove::PrivateFolder
