#include "Core/Base/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/Uuid.h"

namespace pictrove::NewFile {

namespace {

constexpr std::string_view temporaryPrefix = ".pictrove-";
constexpr std::string_view temporarySuffix = ".part";
constexpr std::size_t temporaryDigits = 16;

std::error_code errorOf(int code) { return {code, std::generic_category()}; }
std::error_code lastError() { return errorOf(errno); }

bool isOneOf(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

std::error_code fillAndFlush(int fd, const Fill& fill) {
  if (auto error = fill(fd)) return error;
  if (::fsync(fd) != 0) return lastError();
  return {};
}

// Fills an unnamed file in the folder and links it under the final name,
// which fails on an existing name. Nothing when the file system offers no
// unnamed files or can't link them.
std::optional<std::error_code> createUnnamed(const std::filesystem::path& path, const Fill& fill, unsigned mode) {
  std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    if (isOneOf(errno, {EOPNOTSUPP, ENOTSUP, EISDIR, EINVAL})) return std::nullopt;
    return lastError();
  }
  if (auto error = fillAndFlush(fd, fill)) {
    ::close(fd);
    return error;
  }
  // Linking by descriptor needs a privilege; the process's own /proc entry
  // does not.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  int linked = ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  int code = errno;
  if (::close(fd) != 0 && linked == 0) {
    code = errno;
    ::unlink(path.c_str());
    return errorOf(code);
  }
  if (linked == 0) return std::error_code();
  if (code == EEXIST) return std::make_error_code(std::errc::file_exists);
  if (isOneOf(code, {ENOENT, EPERM, EOPNOTSUPP, ENOTSUP, EXDEV, EINVAL, ENOSYS, EMLINK})) return std::nullopt;
  return errorOf(code);
}

std::string temporaryName() {
  std::string digits;
  for (char c : Uuid::random().string())
    if (c != '-' && digits.size() < temporaryDigits) digits += c;
  return std::string(temporaryPrefix) + digits + std::string(temporarySuffix);
}

// Fills a short hidden file beside the target and moves it into place. Nothing
// when the folder allows neither a rename without replacing nor a link.
std::optional<std::error_code> createThroughTemporary(const std::filesystem::path& path, const Fill& fill,
                                                      unsigned mode) {
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temporary = path.parent_path() / temporaryName();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return lastError();
  }
  if (fd < 0) return std::make_error_code(std::errc::file_exists);
  std::error_code error = fillAndFlush(fd, fill);
  if (::close(fd) != 0 && !error) error = lastError();
  if (!error) error = move(temporary, path);
  if (!error) return error;
  ::unlink(temporary.c_str());
  if (error == std::errc::operation_not_supported) return std::nullopt;
  return error;
}

// The last resort: the final name itself, made exclusively.
std::error_code createInPlace(const std::filesystem::path& path, const Fill& fill, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return lastError();
  std::error_code error = fillAndFlush(fd, fill);
  if (::close(fd) != 0 && !error) error = lastError();
  if (error) ::unlink(path.c_str());
  return error;
}

}  // namespace

std::error_code writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

void startFlushing(int fd) {
  // Only a hint: a file system that can't leaves it all to the flush.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

std::error_code create(const std::filesystem::path& path, const Fill& fill, unsigned mode, FolderFlush flush) {
  // Refuse early so that nothing is written for a name that is taken.
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0) return std::make_error_code(std::errc::file_exists);
  std::optional<std::error_code> result = createUnnamed(path, fill, mode);
  if (!result) result = createThroughTemporary(path, fill, mode);
  if (!result) result = createInPlace(path, fill, mode);
  if (!*result && flush == FolderFlush::now) AtomicFile::syncFolder(path.parent_path());
  return *result;
}

std::error_code write(const std::filesystem::path& path, std::string_view bytes, unsigned mode, FolderFlush flush) {
  return create(path, [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, mode, flush);
}

Fill copyOf(int source) {
  return [source](int fd) -> std::error_code {
    std::vector<char> buffer(1 << 18);
    off_t offset = 0;
    for (;;) {
      ssize_t n = ::pread(source, buffer.data(), buffer.size(), offset);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return lastError();
      if (n == 0) return {};
      if (auto error = writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) return error;
      offset += n;
    }
  };
}

std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (!isOneOf(errno, {EINVAL, ENOSYS, ENOTSUP, EOPNOTSUPP})) return lastError();
  // No rename without replacing here: a hard link fails on an existing name
  // just the same.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (isOneOf(errno, {EPERM, ENOTSUP, EOPNOTSUPP, ENOSYS, EMLINK}))
      return std::make_error_code(std::errc::operation_not_supported);
    return lastError();
  }
  ::unlink(from.c_str());
  return {};
}

bool isTemporaryName(std::string_view name) {
  if (!name.ends_with(temporarySuffix) || !name.starts_with('.')) return false;
  std::string_view middle = name.substr(0, name.size() - temporarySuffix.size());
  if (middle.starts_with(temporaryPrefix) && middle.size() == temporaryPrefix.size() + temporaryDigits) {
    for (char c : middle.substr(temporaryPrefix.size()))
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
  }
  // An earlier version's ".<name>.<UUID>.part".
  constexpr std::size_t uuidLength = 36;
  if (middle.size() < uuidLength + 3 || middle[middle.size() - uuidLength - 1] != '.') return false;
  return Uuid::parse(middle.substr(middle.size() - uuidLength)).has_value();
}

}  // namespace pictrove::NewFile
