#pragma once
// Reads and writes at a place in a file, retried until whole: pread and
// pwrite may do less than asked, and never move the file's offset, so
// threads can share one descriptor.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace pictrove::PositionedIO {

// False when the file ends first or a read fails.
inline bool read(int fd, char* into, std::size_t length, std::uint64_t at) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, into, length, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    length -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The error of the write that failed, none when all was written.
inline std::error_code write(int fd, const char* from, std::size_t length, std::uint64_t at) {
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, from, length, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {errno, std::generic_category()};
    if (n == 0) return std::make_error_code(std::errc::io_error);
    from += n;
    length -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace pictrove::PositionedIO
