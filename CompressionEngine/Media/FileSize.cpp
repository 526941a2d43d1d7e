/*
 * Asks stat for the size, so a symbolic link reports its target's size, and a failure carries
 * errno back.
 */
#include "CompressionEngine/Media/FileSize.h"

#include <sys/stat.h>

#include <cerrno>

namespace pictrove::engine::FileSize {

std::variant<std::int64_t, std::error_code> of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::error_code(errno, std::generic_category());
  return std::int64_t(info.st_size);
}

}  // namespace pictrove::engine::FileSize
