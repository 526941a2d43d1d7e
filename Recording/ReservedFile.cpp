/*
 * Claims a name by creating its file exclusively, and remembers the device and inode of what it
 * made. Before a later unlink or rename, those are compared with what the path holds now. The
 * destructor closes the descriptor but leaves the file on disk, so unwanted output needs discard.
 */
#include "Recording/ReservedFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictrove {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

ReservedFile::ReservedFile(std::filesystem::path path, int fd, dev_t device, ino_t inode)
    : path_(std::move(path)), fd_(fd), device_(device), inode_(inode) {}

ReservedFile::ReservedFile(ReservedFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), device_(other.device_), inode_(other.inode_) {
  // Leaves the moved-from object without a descriptor, or both destructors would close the same
  // one.
  other.fd_ = -1;
}

ReservedFile::~ReservedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::variant<ReservedFile, std::error_code> ReservedFile::create(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return lastError();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, since close and unlink can overwrite errno.
    std::error_code error = lastError();
    ::close(fd);
    ::unlink(path.c_str());
    return error;
  }
  return ReservedFile(path, fd, info.st_dev, info.st_ino);
}

std::error_code ReservedFile::close() {
  if (fd_ < 0) return {};
  std::error_code error;
  // EINVAL means the target doesn't support syncing, which isn't a failed write.
  if (::fsync(fd_) != 0 && errno != EINVAL) error = lastError();
  if (::close(fd_) != 0 && !error) error = lastError();
  fd_ = -1;
  return error;
}

bool ReservedFile::stillOurs() const {
  struct stat info {};
  return ::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

void ReservedFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (stillOurs()) ::unlink(path_.c_str());
}

std::error_code ReservedFile::replaceWith(const std::filesystem::path& file) {
  if (!stillOurs()) return std::make_error_code(std::errc::file_exists);
  if (::rename(file.c_str(), path_.c_str()) != 0) return lastError();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  struct stat info {};
  // The name now holds the moved file's inode, so a later discard has to recognise that one.
  if (::lstat(path_.c_str(), &info) == 0) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
  return {};
}

}  // namespace pictrove
