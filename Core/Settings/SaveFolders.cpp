/*
 * Derives the default save folders by adding a fixed subfolder to the pictures and videos folders;
 * a missing user-dirs text is treated as an empty one.
 */
#include "Core/Settings/SaveFolders.h"

#include "Core/Base/UserDirectories.h"

namespace pictrove {

SaveFolders SaveFolders::fromUserDirectories(std::optional<std::string_view> userDirs,
                                             const std::filesystem::path& home) {
  std::string_view text = userDirs.value_or(std::string_view());
  return {UserDirectories::folder(text, "PICTURES", home) / "Screenshots",
          UserDirectories::folder(text, "VIDEOS", home) / "Screencasts"};
}

}  // namespace pictrove
