#pragma once
// The per-user private folder for temporary files (held captures, drags,
// drops, exports, scratch): $XDG_RUNTIME_DIR/pictrove, else
// $XDG_CACHE_HOME/pictrove/tmp (~/.cache/pictrove/tmp). Never the shared /tmp.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pictrove::PrivateFolder {

using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment processEnvironment();

// The private root, created with mode 0700 when missing. Fails when it or a
// folder on the way is a link, belongs to someone else or is open to others.
std::filesystem::path root(const Environment& environment, std::error_code& error);

// A folder inside the root (for example "Pictrove Held"), checked the same way.
std::filesystem::path folder(const Environment& environment, std::string_view name, std::error_code& error);

// Makes and checks one folder: created 0700 if missing, then lstat must show
// a real directory owned by this user with no access for others.
bool ensurePrivateDirectory(const std::filesystem::path& path, std::error_code& error);

// Creates `path` exclusively (no following links) with mode 0600 and writes
// `bytes`; an existing file is an error, never overwritten.
std::error_code createFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pictrove::PrivateFolder
