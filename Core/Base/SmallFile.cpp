#include "Core/Base/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pictrove::SmallFile {

std::error_code lastError() { return {errno, std::generic_category()}; }

int open(const std::filesystem::path& file, std::size_t cap, std::size_t& size, std::error_code& error) {
  error.clear();
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = lastError();
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) error = lastError();
  else if (S_ISDIR(info.st_mode)) error = std::make_error_code(std::errc::is_a_directory);
  else if (!S_ISREG(info.st_mode)) error = std::make_error_code(std::errc::invalid_argument);
  else if (info.st_size < 0 || std::size_t(info.st_size) > cap) error = std::make_error_code(std::errc::file_too_large);
  // A regular file reads the same either way; blocking reads are the ones
  // whose errors mean what they say.
  else if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    error = lastError();
  if (error) {
    ::close(fd);
    return -1;
  }
  size = std::size_t(info.st_size);
  return fd;
}

int open(const std::filesystem::path& file, std::size_t cap, std::size_t& size) {
  std::error_code ignored;
  return open(file, cap, size, ignored);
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
