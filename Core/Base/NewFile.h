#pragma once
// Files that must not exist yet. The contents go to an unnamed file (or a
// short hidden one) in the target's folder, are flushed and then get the
// final name without replacing anything, so a failed or killed write leaves
// nothing under that name. Only a folder that allows neither renames without
// replacing nor links is written under the final name directly; a failure
// there removes the file again.
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace pictrove::NewFile {

// Writes the contents into `fd`, an empty file open for writing. It may run
// more than once, each time on a fresh file, when one way of creating the
// file isn't available.
using Fill = std::function<std::error_code(int fd)>;

// Whether `create` flushes the folder, so that the new name outlasts a crash,
// before it returns, or leaves that to the caller (AtomicFile::syncFolder),
// which may do it off a path that waits on the file. The contents are
// flushed before the name is given either way: a name that survives always
// holds the whole file.
enum class FolderFlush { now, byCaller };

// Creates `path`, which must not exist: an existing name, a dangling link
// included, fails with file_exists. The folder must exist. The mode is taken
// as open(2) takes it, less the umask.
std::error_code create(const std::filesystem::path& path, const Fill& fill, unsigned mode = 0666,
                       FolderFlush flush = FolderFlush::now);
std::error_code write(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0666,
                      FolderFlush flush = FolderFlush::now);

// Fills with the bytes of the open file `source`, read from its start.
Fill copyOf(int source);

// Writes all of the bytes to `fd`, for a fill that has them in parts.
std::error_code writeAll(int fd, const char* data, std::size_t size);
// Has the system start writing what `fd` holds so far to the disk, without
// waiting for it: the flush before the file is named then waits only for
// the rest. For a fill that makes its bytes as it goes.
void startFlushing(int fd);

// Renames without replacing anything; through a hard link where the file
// system has no such rename. Fails with cross_device_link between two file
// systems, and with operation_not_supported where the folder allows neither.
std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `name` is a temporary name of `create`, this version's or an
// earlier one's (".<name>.<UUID>.part").
bool isTemporaryName(std::string_view name);

}  // namespace pictrove::NewFile
