#include "AgentShared/AgentFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


namespace pictrove::AgentFiles {

namespace {
std::error_code lastError() { return {errno, std::generic_category()}; }
}  // namespace

std::optional<std::string> readPrivately(const std::filesystem::path& path, ReadLimits limits) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      (!limits.ownerOnly || (info.st_mode & 0077) == 0) && static_cast<std::size_t>(info.st_size) >= limits.minBytes &&
      static_cast<std::size_t>(info.st_size) <= limits.maxBytes) {
    std::string text;
    char chunk[16384];
    bool failed = false;
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
      if (text.size() > limits.maxBytes) {
        failed = true;
        break;
      }
    }
    if (!failed && text.size() >= limits.minBytes) bytes = std::move(text);
  }
  ::close(fd);
  return bytes;
}

namespace {

// A new file is put in place with a second name, not moved: waiting helpers
// watch for answers being moved in, and a request moved in would wake every
// one of them. Like a move that refuses to replace, the link fails when the
// name is taken; a file system without links moves it.
int putInPlace(const std::filesystem::path& part, const std::filesystem::path& path) {
  if (::link(part.c_str(), path.c_str()) == 0) {
    ::unlink(part.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV) return -1;
  return ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
}

// The link's files live only until the peer has read them, so they are not
// flushed to the disk: the rename alone keeps a reader from a partial file.
std::error_code writeThroughPart(const std::filesystem::path& path, std::string_view bytes, bool replace) {
  auto part = path;
  part += ".part";
  if (replace) ::unlink(part.c_str());  // a leftover of a failed write
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return lastError();
  std::size_t written = 0;
  std::error_code error;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = lastError();
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && !error) error = lastError();
  if (!error && (replace ? ::rename(part.c_str(), path.c_str()) : putInPlace(part, path)) != 0) error = lastError();
  if (error) ::unlink(part.c_str());
  return error;
}

}  // namespace

std::error_code writePrivately(const std::filesystem::path& path, std::string_view bytes) {
  return writeThroughPart(path, bytes, true);
}

std::error_code writeNew(const std::filesystem::path& path, std::string_view bytes) {
  return writeThroughPart(path, bytes, false);
}

bool eventsName(int watch, const std::function<bool(std::string_view)>& wanted) {
  bool named = false;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & IN_Q_OVERFLOW) != 0 || (event->len > 0 && wanted(event->name))) named = true;
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
  }
  return named;
}

}  // namespace pictrove::AgentFiles
