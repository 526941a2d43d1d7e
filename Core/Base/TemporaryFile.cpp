/*
 * Creates a file under a random temporary name and renames it over its final path once it is
 * flushed. The object owns both the descriptor and the temporary name, and its destructor gives up
 * whichever it still holds.
 */
#include "Core/Base/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

std::optional<TemporaryFile> TemporaryFile::create(const std::filesystem::path& path, unsigned mode,
                                                   std::error_code& error) {
  TemporaryFile file;
  file.path_ = path;
  // The name AtomicFile's writes use, which a start clears when left behind.
  file.temporary_ = path;
  file.temporary_ += "." + Uuid::random().string() + ".tmp";
  // The umask can take bits away from `mode` here, so it is set again on the open descriptor.
  file.fd_ = ::open(file.temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (file.fd_ < 0) {
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  ::fchmod(file.fd_, mode);
  struct stat info {};
  if (::fstat(file.fd_, &info) == 0) {
    file.device_ = std::uint64_t(info.st_dev);
    file.inode_ = std::uint64_t(info.st_ino);
  }
  return file;
}

// The source is left with no descriptor and marked as placed, so its destructor neither closes nor
// deletes what now belongs to the new object.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      device_(other.device_),
      inode_(other.inode_),
      placed_(std::exchange(other.placed_, true)) {}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

std::error_code TemporaryFile::moveIntoPlace() {
  // The data is flushed before the rename, so the final name doesn't come to point at unwritten
  // contents. `fd_` is -1 before the close runs, so the destructor can't close it twice.
  if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0) return {errno, std::generic_category()};
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) return {errno, std::generic_category()};
  placed_ = true;
  AtomicFile::syncFolder(path_.parent_path());
  return {};
}

}  // namespace pictrove
