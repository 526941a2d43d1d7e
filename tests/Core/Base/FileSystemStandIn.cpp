/*
 * Defines C library functions under their own names, so calls in this program bind here first and
 * are then passed on to the real ones. A shared flag makes the link and rename calls fail, and a
 * locked list collects flushed folders until a test takes them.
 */
#include "tests/Core/Base/FileSystemStandIn.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::atomic<bool> refusingLinks{false};
std::mutex flushedLock;
std::vector<std::filesystem::path> flushed;

template <class Function>
Function real(const char* name) {
  // RTLD_NEXT skips this program's own definition; a plain lookup would find it again and recurse
  // without end.
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int link(const char* from, const char* to) {
  if (refusingLinks) {
    errno = EPERM;
    return -1;
  }
  static auto next = real<int (*)(const char*, const char*)>("link");
  return next(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (refusingLinks) {
    errno = EPERM;
    return -1;
  }
  static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  // Only renames that must not replace are refused; ordinary ones still go through.
  if (refusingLinks && (flags & RENAME_NOREPLACE) != 0) {
    errno = EINVAL;
    return -1;
  }
  static auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int fsync(int fd) {
  struct stat info {};
  // Flushes of regular files aren't noted. A descriptor carries no path, so the folder's is read
  // from its link under /proc/self/fd.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    std::error_code error;
    auto folder = std::filesystem::read_symlink(name, error);
    std::lock_guard lock(flushedLock);
    if (!error) flushed.push_back(folder);
  }
  static auto next = real<int (*)(int)>("fsync");
  return next(fd);
}

namespace pictrove::FileSystemStandIn {

// The switch is a single flag, not a count, so the first of two overlapping objects to end turns
// refusal off.
RefusingLinks::RefusingLinks() { refusingLinks = true; }
RefusingLinks::~RefusingLinks() { refusingLinks = false; }

std::vector<std::filesystem::path> takeFlushedFolders() {
  std::lock_guard lock(flushedLock);
  // Taking empties the list under the lock, so each flush is reported once.
  return std::exchange(flushed, {});
}

}  // namespace pictrove::FileSystemStandIn
