/*
 * Publishes a complete file in one step: createWith fills and flushes a temporary sibling, then
 * moveWithoutReplacing gives it the real name. The check at the start of write only saves work,
 * since a name taken in the meantime still makes the move fail. Errors travel through errno, so
 * lastError has to run before any other system call.
 */
#include "Imaging/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Base/Uuid.h"

namespace pictrove::NewFile {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  std::size_t left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      // An interrupted call wrote nothing, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return lastError();
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // Flushed before the move, so the final name isn't given to data still waiting to reach the
  // disk.
  if (::fsync(fd) != 0) return lastError();
  return {};
}

std::error_code createWith(const std::filesystem::path& path, const QByteArray& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return lastError();
  std::error_code error = writeAll(fd, bytes);
  // The first error is kept; a close failure counts only after a good write.
  if (::close(fd) != 0 && !error) error = lastError();
  if (error) ::unlink(path.c_str());
  return error;
}

std::error_code moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError();
  // File systems without the no-replace rename: a hard link fails on an
  // existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return lastError();
  ::unlink(from.c_str());
  return {};
}

}  // namespace

std::error_code write(const std::filesystem::path& path, const QByteArray& bytes) {
  // Refuse early so that nothing is written for a name that is taken.
  struct stat existing;
  if (::lstat(path.c_str(), &existing) == 0) return std::make_error_code(std::errc::file_exists);
  // Being in the same folder keeps both names on one file system, which rename and link require.
  auto temporary = path.parent_path() / ("." + path.filename().string() + "." + Uuid::random().string() + ".part");
  if (auto error = createWith(temporary, bytes)) return error;
  if (auto error = moveWithoutReplacing(temporary, path)) {
    ::unlink(temporary.c_str());
    return error;
  }
  return {};
}

}  // namespace pictrove::NewFile
