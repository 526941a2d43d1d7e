/*
 * Builds a chain of folders that only this user can enter, and creates new files with the same
 * restriction. folder rests on root, and both end in ensurePrivateDirectory, which accepts an
 * existing folder only after checking it. The path functions return an empty path on failure and
 * leave the reason in the error argument.
 */
#include "Platform/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictrove::PrivateFolder {

namespace {
// The default argument is evaluated at each call, so call this before anything else can change
// errno.
std::error_code errnoError(int code = errno) { return {code, std::generic_category()}; }
}  // namespace

Environment processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so that root moves on to its next choice.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

bool ensurePrivateDirectory(const std::filesystem::path& path, std::error_code& error) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = errnoError();
    return false;
  }
  // lstat doesn't follow a link, so a link to a directory fails the S_ISDIR test below.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    error = errnoError();
    return false;
  }
  // Mode 0700 & 0077 is 0 and passes; 0750 & 0077 is 0050 and is refused. The mode of an existing
  // folder is not corrected.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0) {
    error = errnoError(EACCES);
    return false;
  }
  return true;
}

std::filesystem::path root(const Environment& environment, std::error_code& error) {
  error.clear();
  if (auto runtime = environment("XDG_RUNTIME_DIR")) {
    std::filesystem::path folder = std::filesystem::path(*runtime) / "pictrove";
    if (ensurePrivateDirectory(folder, error)) return folder;
    // A runtime folder that fails the check is an error; the cache is not tried instead.
    return {};
  }
  std::filesystem::path cache;
  if (auto xdgCache = environment("XDG_CACHE_HOME")) cache = *xdgCache;
  else if (auto home = environment("HOME")) cache = std::filesystem::path(*home) / ".cache";
  else {
    error = errnoError(ENOENT);
    return {};
  }
  // mkdir makes a single level, so the missing parents have to be made first.
  std::filesystem::create_directories(cache, error);
  if (error) return {};
  std::filesystem::path base = cache / "pictrove";
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    error = errnoError();
    return {};
  }
  std::filesystem::path folder = base / "tmp";
  if (ensurePrivateDirectory(folder, error)) return folder;
  return {};
}

std::filesystem::path folder(const Environment& environment, std::string_view name, std::error_code& error) {
  std::filesystem::path base = root(environment, error);
  if (error) return {};
  std::filesystem::path sub = base / std::string(name);
  if (ensurePrivateDirectory(sub, error)) return sub;
  return {};
}

std::error_code createFile(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errnoError();
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close and unlink, which may overwrite errno.
      auto e = errnoError();
      ::close(fd);
      ::unlink(path.c_str());
      return e;
    }
    written += static_cast<std::size_t>(n);
  }
  // Some write errors show up only at close, so a failure here also removes the file.
  if (::close(fd) != 0) {
    auto e = errnoError();
    ::unlink(path.c_str());
    return e;
  }
  return {};
}

}  // namespace pictrove::PrivateFolder
