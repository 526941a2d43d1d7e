/*
 * Stores and reads small named values on files through the Linux xattr calls, adding the "user."
 * prefix to each name, so callers pass "label" and the file holds "user.label".
 */
#include "Platform/Linux/Files/ExtendedFileAttributes.h"

#include <sys/xattr.h>

#include <vector>

namespace pictrove {

bool ExtendedFileAttributes::set(const std::filesystem::path& file, std::string_view name, std::string_view value) {
  if (file.empty()) return false;
  // Flags of 0 create the attribute or replace an existing one.
  return ::setxattr(file.c_str(), systemName(name).c_str(), value.data(), value.size(), 0) == 0;
}

std::optional<std::string> ExtendedFileAttributes::get(const std::filesystem::path& file, std::string_view name,
                                                       std::size_t maxBytes) {
  if (file.empty()) return std::nullopt;
  // A value longer than the buffer fails with ERANGE rather than being cut.
  std::vector<char> buffer(maxBytes + 1);
  ssize_t read = ::getxattr(file.c_str(), systemName(name).c_str(), buffer.data(), maxBytes);
  // With `maxBytes` 0 the kernel reports the value's size instead of copying it, so the upper
  // check is what refuses a value that was never read.
  if (read < 0 || std::size_t(read) > maxBytes) return std::nullopt;
  return std::string(buffer.data(), std::size_t(read));
}

}  // namespace pictrove
