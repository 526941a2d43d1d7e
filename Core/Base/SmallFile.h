#pragma once
// Reads a regular file whole, up to a cap: a FIFO, a device or a file past
// the cap gives none at once instead of hanging or filling memory. Anything
// named by someone else (a path from another program, a file someone may
// have replaced) is read this way.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace pictrove::SmallFile {

// A regular file opened for reading without blocking, with its size; -1
// when it can't be opened, is no regular file or is larger than `cap`.
int open(const std::filesystem::path& file, std::size_t cap, std::size_t& size);

// read(2) retried on EINTR; -1 on an error.
long readSome(int fd, char* buffer, std::size_t size);
void closeFile(int fd);

// Reads an open descriptor into `bytes` (a std::string or a QByteArray),
// refusing more than `cap` bytes, and closes it.
template <class Bytes>
bool readAll(int fd, std::size_t size, std::size_t cap, Bytes& bytes) {
  bytes.reserve(static_cast<decltype(bytes.size())>(size));
  char buffer[65536];
  bool whole = true;
  while (true) {
    long n = readSome(fd, buffer, sizeof buffer);
    if (n < 0 || std::size_t(bytes.size()) + std::size_t(n) > cap) {
      whole = false;
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<decltype(bytes.size())>(n));
  }
  closeFile(fd);
  return whole;
}

template <class Bytes = std::string>
std::optional<Bytes> readAs(const std::filesystem::path& file, std::size_t cap) {
  std::size_t size = 0;
  int fd = open(file, cap, size);
  if (fd < 0) return std::nullopt;
  Bytes bytes;
  if (!readAll(fd, size, cap, bytes)) return std::nullopt;
  return bytes;
}

inline std::optional<std::string> read(const std::filesystem::path& file, std::size_t cap) {
  return readAs<std::string>(file, cap);
}


}  // namespace pictrove::SmallFile
