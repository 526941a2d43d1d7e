#include "Core/Base/PrivateDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace pictrove::PrivateDirectory {

std::error_code makeMissing(const std::filesystem::path& path) {
  // Up to the first one there (whatever it is: a link to a folder is
  // followed, as anyone making folders would), then each missing one down.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path folder = path.lexically_normal(); !folder.empty();
       folder = folder.parent_path()) {
    if (!folder.has_relative_path()) break;
    if (folder.filename().empty()) continue;  // a trailing separator
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) {
      // What stands there must be a folder to make others in.
      if (!S_ISDIR(info.st_mode) && (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return std::make_error_code(std::errc::not_a_directory);
      break;
    }
    if (errno != ENOENT) return {errno, std::generic_category()};
    missing.push_back(folder);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
    if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  return {};
}

std::error_code makeNew(const std::filesystem::path& path) {
  if (path.has_parent_path() && path.parent_path() != path)
    if (std::error_code error = makeMissing(path.parent_path())) return error;
  if (::mkdir(path.c_str(), 0700) != 0) return {errno, std::generic_category()};
  return {};
}

std::error_code ensure(const std::filesystem::path& path) {
  if (path.has_parent_path() && path.parent_path() != path)
    if (std::error_code error = makeMissing(path.parent_path())) return error;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {errno, std::generic_category()};
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0022) != 0)
    return std::make_error_code(std::errc::permission_denied);
  if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace pictrove::PrivateDirectory
