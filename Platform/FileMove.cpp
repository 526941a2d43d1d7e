/*
 * Moves a file by one atomic rename where the kernel can, else by copying and deleting.
 */
#include "Platform/FileMove.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace pictrove::FileMove {

std::error_code withoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only these errors, such as two file systems, lead to the copy, which also refuses an existing
  // target.
  if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) return {errno, std::generic_category()};
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error);
  if (error) return error;
  std::filesystem::remove(from, error);
  return {};
}

}  // namespace pictrove::FileMove
