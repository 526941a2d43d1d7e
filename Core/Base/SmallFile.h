#pragma once
// Reads a regular file whole, up to a cap: a FIFO, a device or a file past
// the cap gives none at once instead of hanging or filling memory. Anything
// named by someone else (a path from another program, a file someone may
// have replaced) is read this way, and so is every file we store.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace pictrove::SmallFile {

// A regular file opened for reading without blocking, with its size; -1
// when it can't be opened, is no regular file or is larger than `cap`.
// `error` then says why: the open's own error (no such file, no access),
// is_a_directory, invalid_argument for a FIFO, a device or a socket, and
// file_too_large past the cap.
int open(const std::filesystem::path& file, std::size_t cap, std::size_t& size, std::error_code& error);
int open(const std::filesystem::path& file, std::size_t cap, std::size_t& size);

// read(2) retried on EINTR; -1 on an error.
long readSome(int fd, char* buffer, std::size_t size);
void closeFile(int fd);
std::error_code lastError();

// Reads an open descriptor into `bytes` (a std::string or a QByteArray),
// refusing more than `cap` bytes (a file that grew as it was read), and
// closes it. The error of a read that failed or went past the cap; none
// when the file was read whole.
template <class Bytes>
std::error_code readAll(int fd, std::size_t size, std::size_t cap, Bytes& bytes) {
  bytes.reserve(static_cast<decltype(bytes.size())>(size));
  char buffer[65536];
  std::error_code error;
  while (true) {
    long n = readSome(fd, buffer, sizeof buffer);
    if (n < 0) {
      error = lastError();
      break;
    }
    if (std::size_t(bytes.size()) + std::size_t(n) > cap) {
      error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<decltype(bytes.size())>(n));
  }
  closeFile(fd);
  return error;
}

template <class Bytes = std::string>
std::optional<Bytes> readAs(const std::filesystem::path& file, std::size_t cap, std::error_code& error) {
  std::size_t size = 0;
  int fd = open(file, cap, size, error);
  if (fd < 0) return std::nullopt;
  Bytes bytes;
  if ((error = readAll(fd, size, cap, bytes))) return std::nullopt;
  return bytes;
}

template <class Bytes = std::string>
std::optional<Bytes> readAs(const std::filesystem::path& file, std::size_t cap) {
  std::error_code ignored;
  return readAs<Bytes>(file, cap, ignored);
}

inline std::optional<std::string> read(const std::filesystem::path& file, std::size_t cap) {
  return readAs<std::string>(file, cap);
}

inline std::optional<std::string> read(const std::filesystem::path& file, std::size_t cap, std::error_code& error) {
  return readAs<std::string>(file, cap, error);
}

}  // namespace pictrove::SmallFile
