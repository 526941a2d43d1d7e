#pragma once
// Whole-file writes that never leave a partial file under the final name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pictrove::AtomicFile {

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it
// over `path`. Mode applies to the new file.
std::error_code write(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// For files another process reads: written as "<path>.part" with mode 0600,
// then moved into place.
std::error_code writeForPeer(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> read(const std::filesystem::path& path);

// Moves an unreadable file to "<path>.unreadable" (replacing an older one) so
// that the next save does not destroy it.
std::error_code moveAside(const std::filesystem::path& path);

}  // namespace pictrove::AtomicFile
