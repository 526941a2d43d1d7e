/*
 * Replaces whole files by writing a temporary file in the same folder and renaming it over the
 * target. Both writers go through writeThenRename and differ in the temporary's name and the mode.
 * The order matters: bytes are flushed, then renamed, then the folder is flushed. Reading goes
 * through SmallFile, with a missing file kept apart from an unreadable one.
 */
#include "Core/Base/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Base/SmallFile.h"
#include "Core/Base/Uuid.h"

namespace pictrove::AtomicFile {

namespace {

constexpr std::string_view temporarySuffix = ".tmp";

// Call it straight after the failing call, since a later close or unlink may overwrite errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  // O_EXCL refuses a name that already exists, symbolic links included. The mode is set again by
  // fchmod because open's is cut by the umask: 0666 under 022 would become 0644.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return lastError();
  ::fchmod(fd, mode);
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      // Interrupted before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      auto error = lastError();
      ::close(fd);
      ::unlink(path.c_str());
      return error;
    }
    // A write may be short: if 60 of 100 bytes go out, the next round sends the other 40.
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    auto error = lastError();
    ::unlink(path.c_str());
    return error;
  }
  return {};
}

std::error_code writeThenRename(const std::filesystem::path& temporary, const std::filesystem::path& path,
                                std::string_view bytes, unsigned mode) {
  if (auto error = writeFile(temporary, bytes, mode)) return error;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    auto error = lastError();
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename is an entry in the folder, so it needs its own flush to survive a crash.
  syncFolder(path.parent_path());
  return {};
}

}  // namespace

std::error_code write(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  auto temporary = path;
  // A random UUID keeps writers of the same path from sharing a temporary. isTemporaryName relies
  // on this exact pattern.
  temporary += "." + Uuid::random().string() + std::string(temporarySuffix);
  return writeThenRename(temporary, path, bytes, mode);
}

std::error_code writeForPeer(const std::filesystem::path& path, std::string_view bytes) {
  auto part = path;
  // A fixed name, so a leftover must be removed first or O_EXCL would fail the open. Two writers
  // of one path must not overlap.
  part += ".part";
  ::unlink(part.c_str());  // a leftover from a crashed write
  return writeThenRename(part, path, bytes, 0600);
}

std::optional<std::string> read(const std::filesystem::path& path, std::size_t cap, std::error_code& error) {
  auto contents = SmallFile::read(path, cap, error);
  // A file in the place of a folder on the way means no file either.
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) error.clear();
  return contents;
}

std::optional<std::string> read(const std::filesystem::path& path, std::size_t cap) {
  std::error_code ignored;
  return read(path, cap, ignored);
}

std::error_code moveAside(const std::filesystem::path& path) {
  auto aside = path;
  aside += ".unreadable";
  if (::rename(path.c_str(), aside.c_str()) != 0) return lastError();
  return {};
}

void syncFolder(const std::filesystem::path& folder) {
  // The parent path of a bare file name is empty and stands for the current folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool isTemporaryName(std::string_view name) {
  // "<name>.<UUID>.tmp"
  constexpr std::size_t uuidLength = 36;
  if (!name.ends_with(temporarySuffix)) return false;
  name.remove_suffix(temporarySuffix.size());
  // At least one character, a dot and the UUID: 38 in all, so a bare ".<UUID>" of 37 is refused.
  if (name.size() < uuidLength + 2 || name[name.size() - uuidLength - 1] != '.') return false;
  return Uuid::parse(name.substr(name.size() - uuidLength)).has_value();
}

}  // namespace pictrove::AtomicFile
