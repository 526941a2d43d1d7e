#include "Platform/Linux/SingleInstance/LockFileSingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictrove {

LockFileSingleInstance::LockFileSingleInstance(std::filesystem::path lockFile, SingleInstance& messenger)
    : path_(std::move(lockFile)), messenger_(messenger) {}

LockFileSingleInstance::~LockFileSingleInstance() { unlock(); }

LockFileSingleInstance::Lock LockFileSingleInstance::lock() {
  if (path_.empty()) return Lock::unavailable;
  // The file is never removed; one that was removed and made anew between
  // our open and our lock is tried again, so that two launches can't each
  // lock a file of their own.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Lock::unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? Lock::taken : Lock::unavailable;
    }
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && ::lstat(path_.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      fd_ = fd;
      return Lock::held;
    }
    ::close(fd);
  }
  return Lock::unavailable;
}

void LockFileSingleInstance::unlock() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

SingleInstance::Claim LockFileSingleInstance::claim(std::function<void()> onReopen) {
  const Lock lock = this->lock();
  // With the lock taken, the messenger asks the holder to come forward; it
  // may also find its name free (the holder has no bus), which is given back.
  const Claim messenger = messenger_.claim(std::move(onReopen));
  if (lock == Lock::taken) {
    if (messenger == Claim::first) messenger_.release();
    return Claim::handedOver;
  }
  if (messenger == Claim::handedOver) {
    // An instance that keeps its lock elsewhere (another runtime folder).
    unlock();
    return Claim::handedOver;
  }
  return lock == Lock::held ? Claim::first : messenger;
}

void LockFileSingleInstance::release() {
  messenger_.release();
  unlock();
}

}  // namespace pictrove
