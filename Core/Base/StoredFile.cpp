/*
 * Reads a store's file and turns a failed read into one problem the person can be told about.
 * `read` hands its error to `setAside`, which tries the move first and only then names the
 * problem; `message` words that problem as a sentence.
 */
#include "Core/Base/StoredFile.h"

#include <system_error>

#include "Core/Base/AtomicFile.h"

namespace pictrove {

std::string message(StoredFileProblem problem, const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // For `list.json` the sentence names `list.json.unreadable`.
  const std::string aside = name + ".unreadable";
  switch (problem) {
    case StoredFileProblem::notAFile:
      return name + " wasn't an ordinary file, so Pictrove moved it aside as " + aside + " and started a new one.";
    case StoredFileProblem::tooLarge:
      return name + " was far larger than Pictrove writes it, so Pictrove moved it aside as " + aside +
             " and started a new one.";
    case StoredFileProblem::unreadable:
      return "Pictrove couldn't read " + name + ", so it moved it aside as " + aside + " and started a new one.";
    case StoredFileProblem::keptInPlace:
      return "Pictrove couldn't read " + name + " or move it aside, so it leaves it as it is and saves nothing over it.";
  }
  return name;
}

namespace StoredFile {

Read read(const std::filesystem::path& file, std::size_t cap) {
  std::error_code error;
  auto bytes = AtomicFile::read(file, cap, error);
  if (error) return setAside(file, error);
  Read read;
  read.bytes = std::move(bytes);
  return read;
}

Read setAside(const std::filesystem::path& file, const std::error_code& error) {
  Read read;
  // A true result means the move failed. The file still holds its place, so this outranks whatever
  // the read error was, and the flag carries the fact to the next save.
  if (AtomicFile::moveAside(file)) {
    read.problem = StoredFileProblem::keptInPlace;
    read.moveAsideBeforeSave = true;
  } else if (error == std::errc::is_a_directory || error == std::errc::invalid_argument) {
    read.problem = StoredFileProblem::notAFile;
  } else if (error == std::errc::file_too_large) {
    read.problem = StoredFileProblem::tooLarge;
  } else {
    read.problem = StoredFileProblem::unreadable;
  }
  return read;
}

}  // namespace StoredFile
}  // namespace pictrove
