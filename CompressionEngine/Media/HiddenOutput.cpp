/*
 * Writes through a uniquely named file next to the destination, then renames it into place. The
 * order is create, write through the descriptor, commit; discard or the destructor cleans up
 * whatever was not committed. fd_ and path_ are the whole state, and each is reset once its
 * resource is gone.
 */
#include "CompressionEngine/Media/HiddenOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace pictrove::engine {

namespace {
std::error_code lastError() { return {errno, std::generic_category()}; }
}  // namespace

HiddenOutput::~HiddenOutput() { discard(); }

std::error_code HiddenOutput::create(const std::filesystem::path& destination) {
  // Reusing the object first drops an uncommitted earlier file.
  discard();
  destination_ = destination;
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
    std::filesystem::path candidate =
        destination.parent_path() / ("." + destination.filename().string() + "." + suffix + ".part");
    int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      path_ = candidate;
      return {};
    }
    // Only a name collision earns another random suffix; other errors would just repeat.
    if (errno != EEXIST) return lastError();
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code HiddenOutput::commit() {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  // Data must reach disk before the rename makes it visible. On failure both members stay set for
  // discard.
  if (::fsync(fd_) != 0) return lastError();
  int fd = fd_;
  // Cleared before close so that discard can't close the descriptor twice.
  fd_ = -1;
  if (::close(fd) != 0) return lastError();
  if (::rename(path_.c_str(), destination_.c_str()) != 0) {
    // Saved first, since unlink may overwrite errno.
    std::error_code error = lastError();
    ::unlink(path_.c_str());
    path_.clear();
    return error;
  }
  path_.clear();
  return {};
}

void HiddenOutput::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace pictrove::engine
