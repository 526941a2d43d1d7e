#include "Core/Base/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pictrove::SmallFile {

int open(const std::filesystem::path& file, std::size_t cap, std::size_t& size) {
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || std::size_t(info.st_size) > cap) {
    ::close(fd);
    return -1;
  }
  size = std::size_t(info.st_size);
  return fd;
}

long readSome(int fd, char* buffer, std::size_t size) {
  while (true) {
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : long(n);
  }
}

void closeFile(int fd) { ::close(fd); }

}  // namespace pictrove::SmallFile
