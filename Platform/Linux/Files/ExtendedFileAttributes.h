#pragma once
#include "Platform/FileAttributes.h"

namespace pictrove {

// Attributes in the "user." namespace of Linux extended attributes.
class ExtendedFileAttributes final : public FileAttributes {
 public:
  static std::string systemName(std::string_view name) { return "user." + std::string(name); }

  bool set(const std::filesystem::path& file, std::string_view name, std::string_view value) override;
  std::optional<std::string> get(const std::filesystem::path& file, std::string_view name,
                                 std::size_t maxBytes) override;
};

}  // namespace pictrove
