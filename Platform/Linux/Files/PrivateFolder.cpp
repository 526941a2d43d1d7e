/*
 * Provides the program's own folder for short-lived files and creates files in it that only the
 * user can read. `location` only computes the path, `root` also makes sure the folder exists, and
 * `folder` adds a named subfolder below it. `createFile` works on its own and expects the parent
 * folder to exist already.
 */
#include "Platform/Linux/Files/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Base/PrivateDirectory.h"

namespace pictrove::PrivateFolder {

namespace {
// The default argument is evaluated at each call, so a bare `errnoError()` reads errno as it is at
// that moment.
std::error_code errnoError(int code = errno) { return {code, std::generic_category()}; }
}  // namespace

std::optional<std::filesystem::path> location(const Environment& environment) {
  // With XDG_RUNTIME_DIR as "/run/user/1000" this gives "/run/user/1000/pictrove"; with only HOME
  // set to "/home/a" it gives "/home/a/.cache/pictrove/tmp".
  if (auto runtime = environment("XDG_RUNTIME_DIR")) return std::filesystem::path(*runtime) / "pictrove";
  if (auto cache = environment("XDG_CACHE_HOME")) return std::filesystem::path(*cache) / "pictrove" / "tmp";
  if (auto home = environment("HOME")) return std::filesystem::path(*home) / ".cache" / "pictrove" / "tmp";
  return std::nullopt;
}

std::filesystem::path root(const Environment& environment, std::error_code& error) {
  error.clear();
  auto folder = location(environment);
  if (!folder) {
    error = errnoError(ENOENT);
    return {};
  }
  // Below the cache, the folder above ours is ours too.
  if (!environment("XDG_RUNTIME_DIR") && (error = PrivateDirectory::ensure(folder->parent_path()))) return {};
  if ((error = PrivateDirectory::ensure(*folder))) return {};
  return *folder;
}

std::filesystem::path folder(const Environment& environment, std::string_view name, std::error_code& error) {
  std::filesystem::path base = root(environment, error);
  if (error) return {};
  std::filesystem::path sub = base / std::string(name);
  if ((error = PrivateDirectory::ensure(sub))) return {};
  return sub;
}

std::error_code createFile(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL makes an existing name an error, even if it is a symbolic link, so nothing is
  // overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errnoError();
  std::size_t written = 0;
  // `write` may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before `close` and `unlink`, which may change errno.
      auto e = errnoError();
      ::close(fd);
      ::unlink(path.c_str());
      return e;
    }
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at `close`, so the file is removed then too and
  // no partial one is left.
  if (::close(fd) != 0) {
    auto e = errnoError();
    ::unlink(path.c_str());
    return e;
  }
  return {};
}

}  // namespace pictrove::PrivateFolder
