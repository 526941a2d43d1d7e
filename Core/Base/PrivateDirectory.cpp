#include "Core/Base/PrivateDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pictrove::PrivateDirectory {

std::error_code ensure(const std::filesystem::path& path) {
  std::error_code error;
  if (path.has_parent_path() && path.parent_path() != path) {
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return error;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {errno, std::generic_category()};
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0022) != 0)
    return std::make_error_code(std::errc::permission_denied);
  if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace pictrove::PrivateDirectory
