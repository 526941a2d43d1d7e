#pragma once
#include <filesystem>
#include <optional>
#include <system_error>

namespace pictrove {

// The person's Trash: files go in and, while their place there is known,
// come back out.
class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the file to the Trash. Where it now lies there, or none when it
  // went in but the Trash didn't say where; `error` is set when it stayed.
  virtual std::optional<std::filesystem::path> moveToTrash(const std::filesystem::path& file,
                                                           std::error_code& error) = 0;
  // Moves a trashed file to `destination`, which must be free, and drops
  // what the Trash kept about it.
  virtual std::error_code putBack(const std::filesystem::path& trashed, const std::filesystem::path& destination) = 0;
};

}  // namespace pictrove
