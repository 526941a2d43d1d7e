/*
 * Keeps attributes in a map by file and name; only `set` looks at the disk, so a value can still
 * be read after its file is deleted.
 */
#pragma once
#include <map>
#include <utility>

#include "Platform/FileAttributes.h"

namespace pictrove {

// Attributes kept in memory for files that exist on disk.
class FakeFileAttributes final : public FileAttributes {
 public:
  std::map<std::pair<std::filesystem::path, std::string>, std::string> values;

  bool set(const std::filesystem::path& file, std::string_view name, std::string_view value) override {
    std::error_code error;
    // With the error code, a failed check returns false and doesn't throw.
    if (file.empty() || !std::filesystem::exists(file, error)) return false;
    values[{file, std::string(name)}] = std::string(value);
    return true;
  }
  std::optional<std::string> get(const std::filesystem::path& file, std::string_view name,
                                 std::size_t maxBytes) override {
    auto it = values.find({file, std::string(name)});
    // A five-byte value is returned whole for `maxBytes` 5 and not at all for 4.
    if (it == values.end() || it->second.size() > maxBytes) return std::nullopt;
    return it->second;
  }
};

}  // namespace pictrove
