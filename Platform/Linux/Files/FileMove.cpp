/*
 * Moves files without overwriting anything, falling back from a rename to copy and unlink when the
 * two names are on different file systems. The fallback runs either in this process or in a forked
 * child, which sends its result back through a pipe. `finish` handles a move cut off between
 * naming the copy and removing the original, by comparing both files and dropping the original
 * only if they match. In each path the original is unlinked last, so an earlier failure leaves it
 * in place.
 */
#include "Platform/Linux/Files/FileMove.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/NewFile.h"

namespace pictrove::FileMove {

namespace {

// Must be called straight after the failing call, before a `close` or other call can change errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

// The user's attributes travel with the file; a target that can't hold them
// takes the file without.
void copyAttributes(int from, int to) {
  // The first call only asks for the size. Zero means no attributes and a negative value means
  // they can't be listed; neither fails the copy.
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  size = ::flistxattr(from, names.data(), names.size());
  if (size <= 0) return;
  // The list is names back to back, each ended by a NUL. For "user.a" followed by another name,
  // the first step reads 6 characters and moves `at` to 7, where the next name starts.
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    std::string name(names.data() + at);
    at += name.size() + 1;
    if (!name.starts_with("user.")) continue;
    ssize_t length = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<std::size_t>(length));
    // The value may have changed since its size was asked for; if it grew, this read fails and the
    // attribute is skipped.
    length = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (length >= 0) ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(length), 0);
  }
}

Outcome copyThenRemove(const std::filesystem::path& from, const std::filesystem::path& to) {
  // O_NOFOLLOW makes a symbolic link fail here, so its target is not copied in its place.
  int source = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (source < 0) return {lastError(), {}};
  struct stat info {};
  std::error_code error;
  // Checked on the open descriptor, not the path, so the file examined is the one that gets copied
  // even if the name is replaced meanwhile.
  if (::fstat(source, &info) != 0) error = lastError();
  else if (!S_ISREG(info.st_mode)) error = std::make_error_code(std::errc::invalid_argument);
  if (error) {
    ::close(source);
    return {error, {}};
  }
  const mode_t mode = info.st_mode & 07777;
  NewFile::Fill copy = NewFile::copyOf(source);
  error = NewFile::create(
      to,
      [&](int fd) -> std::error_code {
        if (auto failed = copy(fd)) return failed;
        copyAttributes(source, fd);
        // `fchmod` sets the exact permission bits, which the umask doesn't reduce. It comes after
        // the attributes, as a mode without write permission could stop them from being set.
        if (::fchmod(fd, mode) != 0) return lastError();
        return {};
      },
      mode);
  ::close(source);
  if (error) return {error, {}};
  // The copy is already in place, so this failure goes into the second field and `error` stays
  // clear.
  if (::unlink(from.c_str()) != 0) return {{}, lastError()};
  return {};
}

// Whether the two open files are one, or hold the same bytes.
bool sameBytes(int a, int b) {
  struct stat first {}, second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  // Two hard links to one file share device and inode, so no bytes need reading.
  if (first.st_dev == second.st_dev && first.st_ino == second.st_ino) return true;
  if (!S_ISREG(first.st_mode) || !S_ISREG(second.st_mode) || first.st_size != second.st_size) return false;
  std::vector<char> one(1 << 16), other(1 << 16);
  // Reads up to 64 KiB at a time: a file of 150000 bytes takes 65536, 65536 and 18928. A read that
  // fails, or that ends early because a file shrank, counts as different, which keeps the
  // original.
  for (off_t at = 0; at < first.st_size;) {
    const ssize_t n = ::pread(a, one.data(), one.size(), at);
    if (n <= 0 || ::pread(b, other.data(), std::size_t(n), at) != n) return false;
    if (std::memcmp(one.data(), other.data(), std::size_t(n)) != 0) return false;
    at += n;
  }
  return true;
}

Outcome finish(const std::filesystem::path& from, const std::filesystem::path& to) {
  int source = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (source < 0) return {lastError(), {}};
  int target = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (target < 0) {
    std::error_code error = lastError();
    ::close(source);
    // A symbolic link at the target fails with ELOOP because of O_NOFOLLOW; to the caller that
    // simply means the name is taken by something else.
    return {error == std::errc::too_many_symbolic_link_levels ? std::make_error_code(std::errc::file_exists) : error,
            {}};
  }
  const bool same = sameBytes(source, target);
  ::close(source);
  ::close(target);
  if (!same) return {std::make_error_code(std::errc::file_exists), {}};
  if (::unlink(from.c_str()) != 0) return {{}, lastError()};
  return {};
}

bool needsCopy(const std::error_code& error) {
  // Only these two errors lead to a copy. Others, such as an existing target, go back to the
  // caller, since copying wouldn't help.
  return error == std::errc::cross_device_link || error == std::errc::operation_not_supported;
}

// `work` in a child of its own, which answers with the two error numbers;
// io_error when it ended without answering.
Outcome inChild(Outcome (*work)(const std::filesystem::path&, const std::filesystem::path&),
                const std::filesystem::path& from, const std::filesystem::path& to) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {lastError(), {}};
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    std::error_code error = lastError();
    ::close(ends[0]);
    ::close(ends[1]);
    return {error, {}};
  }
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before `prctl` took effect, no death signal would come; a changed parent
    // process number reveals that.
    if (::getppid() != parent) ::_exit(1);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // Only the answer's end stays open: no lock, socket or window of ours.
    if (::dup2(ends[1], 3) != 3) ::_exit(1);
    ::close_range(4, ~0U, 0);
    const Outcome outcome = work(from, to);
    // Only the two numbers cross the pipe, with 0 for no error; the parent rebuilds them as
    // generic errors.
    const int codes[2] = {outcome.error.value(), outcome.originalLeft.value()};
    [[maybe_unused]] auto written = ::write(3, codes, sizeof codes);
    ::_exit(0);
  }
  ::close(ends[1]);
  int codes[2] = {0, 0};
  std::size_t got = 0;
  // The parent has closed its own write end, so a child that dies without answering gives end of
  // file here instead of a wait without end.
  while (got < sizeof codes) {
    ssize_t n = ::read(ends[0], reinterpret_cast<char*>(codes) + got, sizeof codes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(ends[0]);
  // Reaps the child so that it doesn't stay behind as a zombie.
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
  if (got != sizeof codes) return {std::make_error_code(std::errc::io_error), {}};
  auto code = [](int value) { return value != 0 ? std::error_code(value, std::generic_category()) : std::error_code(); };
  return {code(codes[0]), code(codes[1])};
}

// The copy in a child; one that ended without answering may have named the
// copy before it could remove the original.
Outcome copyInChild(const std::filesystem::path& from, const std::filesystem::path& to) {
  Outcome copied = inChild(copyThenRemove, from, to);
  // A real EIO from the copy looks the same as a silent child, so both get the check by `finish`.
  // If that doesn't succeed either, the first error is the one returned.
  if (copied.error != std::errc::io_error) return copied;
  if (Outcome finished = inChild(finish, from, to); !finished.error) return finished;
  return copied;
}

}  // namespace

Outcome withoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error = NewFile::move(from, to);
  if (needsCopy(error)) return copyThenRemove(from, to);
  return {error, {}};
}

Outcome withoutReplacingInChild(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error = NewFile::move(from, to);
  if (needsCopy(error)) return copyInChild(from, to);
  return {error, {}};
}

Outcome finishInChild(const std::filesystem::path& from, const std::filesystem::path& to) {
  return inChild(finish, from, to);
}

}  // namespace pictrove::FileMove
