#pragma once
// Whole-file writes that never leave a partial file under the final name.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pictrove::AtomicFile {

// Writes `bytes` to a temporary file beside `path`, flushes it, renames it
// over `path` and flushes the folder. Mode applies to the new file.
std::error_code write(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// For files another process reads: written as "<path>.part" with mode 0600,
// then moved into place.
std::error_code writeForPeer(const std::filesystem::path& path, std::string_view bytes);

// The largest file any of our stores writes.
constexpr std::size_t largestStoredFile = std::size_t(1) << 30;

// The whole file, read as SmallFile reads: a regular file no larger than
// `cap`, opened without blocking. Nothing with `error` clear when there is no
// file; nothing with `error` set when something is there but can't be read
// (no access, an I/O error, a folder, a FIFO or a device in its place, a file
// past the cap): a store must then move it aside, never write over it.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t cap, std::error_code& error);

// The whole file, or nothing when it is missing or can't be read.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t cap = largestStoredFile);

// Moves an unreadable file to "<path>.unreadable" (replacing an older one) so
// that the next save does not destroy it.
std::error_code moveAside(const std::filesystem::path& path);

// Flushes a folder's entries, so that a rename or a new name in it survives
// a crash. A file system that can't do this is no error.
void syncFolder(const std::filesystem::path& folder);

// Whether `name` is one of the temporary names `write` uses.
bool isTemporaryName(std::string_view name);

}  // namespace pictrove::AtomicFile
