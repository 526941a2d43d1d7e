#pragma once
// How a store opens its file at start: read like any small file (a regular
// file within the store's cap, opened without blocking), and anything else
// in its place (a FIFO, a device, a folder, a file far larger than the store
// ever writes, one without access) moved aside to "<name>.unreadable" so that
// it neither stops the program nor gets written over.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pictrove {

enum class StoredFileProblem { notAFile, tooLarge, unreadable, keptInPlace };

// The title it is told under, and the one sentence told to the person about
// the file at `file`.
constexpr std::string_view storedFileProblemTitle = "Pictrove couldn't read one of its files";
std::string message(StoredFileProblem problem, const std::filesystem::path& file);

namespace StoredFile {

struct Read {
  // None when there is no file, or it was set aside.
  std::optional<std::string> bytes;
  // What was found, to be told once; none when the file read or was missing.
  std::optional<StoredFileProblem> problem;
  // The file could not be moved aside: the next save must move it first,
  // or write nothing.
  bool moveAsideBeforeSave = false;
};

Read read(const std::filesystem::path& file, std::size_t cap);

// The same for a file its store read by itself and got `readError` from.
Read setAside(const std::filesystem::path& file, const std::error_code& readError);

}  // namespace StoredFile
}  // namespace pictrove
