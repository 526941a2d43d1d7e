#pragma once
// Named attributes stored with a file (extended attributes), read and written
// by name. Names are given without a namespace; the implementation places
// them in the one namespace an ordinary user may write.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pictrove {

class FileAttributes {
 public:
  virtual ~FileAttributes() = default;

  // Creates or replaces the attribute, following a link at the path. False
  // when the file is missing or the file system keeps no attributes.
  virtual bool set(const std::filesystem::path& file, std::string_view name, std::string_view value) = 0;

  // The value when it exists and is at most `maxBytes` long; nothing for a
  // missing file or attribute, a longer value, or any other failure.
  virtual std::optional<std::string> get(const std::filesystem::path& file, std::string_view name,
                                         std::size_t maxBytes) = 0;
};

}  // namespace pictrove
