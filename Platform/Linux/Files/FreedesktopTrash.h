#pragma once
#include "Platform/Trash.h"

namespace pictrove {

// The freedesktop.org Trash: "Trash/files" with a ".trashinfo" beside it in
// "Trash/info" naming where each file came from.
class FreedesktopTrash final : public Trash {
 public:
  std::optional<std::filesystem::path> moveToTrash(const std::filesystem::path& file, std::error_code& error) override;
  std::error_code putBack(const std::filesystem::path& trashed, const std::filesystem::path& destination) override;
};

}  // namespace pictrove
