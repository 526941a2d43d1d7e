#include "Core/Base/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Base/Uuid.h"

namespace pictrove::AtomicFile {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return lastError();
  ::fchmod(fd, mode);
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto error = lastError();
      ::close(fd);
      ::unlink(path.c_str());
      return error;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    auto error = lastError();
    ::unlink(path.c_str());
    return error;
  }
  return {};
}

std::error_code writeThenRename(const std::filesystem::path& temporary, const std::filesystem::path& path,
                                std::string_view bytes, unsigned mode) {
  if (auto error = writeFile(temporary, bytes, mode)) return error;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    auto error = lastError();
    ::unlink(temporary.c_str());
    return error;
  }
  return {};
}

}  // namespace

std::error_code write(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  auto temporary = path;
  temporary += "." + Uuid::random().string() + ".tmp";
  return writeThenRename(temporary, path, bytes, mode);
}

std::error_code writeForPeer(const std::filesystem::path& path, std::string_view bytes) {
  auto part = path;
  part += ".part";
  ::unlink(part.c_str());  // a leftover from a crashed write
  return writeThenRename(part, path, bytes, 0600);
}

std::optional<std::string> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in large blocks into one string: stored files run to tens of
  // megabytes (the search index), and a string stream copies them twice.
  std::string contents;
  std::error_code error;
  if (const auto size = std::filesystem::file_size(path, error); !error) contents.reserve(size);
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) contents.append(block, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return contents;
}

std::error_code moveAside(const std::filesystem::path& path) {
  auto aside = path;
  aside += ".unreadable";
  if (::rename(path.c_str(), aside.c_str()) != 0) return lastError();
  return {};
}

}  // namespace pictrove::AtomicFile
