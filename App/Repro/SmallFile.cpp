/*
 * Reads through a single descriptor, checking the file's type and size before the first byte and
 * the cap again on the way.
 */
#include "App/Repro/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictrove::SmallFile {

std::optional<std::string> read(const std::filesystem::path& file, std::size_t cap) {
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) > cap) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The file may grow after fstat(), so the cap is tested before each append. Exactly `cap`
    // bytes still pass.
    if (n < 0 || bytes.size() + std::size_t(n) > cap) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, std::size_t(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace pictrove::SmallFile
