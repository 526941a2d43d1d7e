#pragma once
// Where captures are saved when the person hasn't chosen a folder: where the
// desktop's own screenshot tool keeps them, in the pictures folder's
// "Screenshots" and the videos folder's "Screencasts".
#include <filesystem>
#include <optional>
#include <string_view>

namespace pictrove {

struct SaveFolders {
  std::filesystem::path screenshots;
  std::filesystem::path recordings;

  // From the text of user-dirs.dirs, if there is one.
  static SaveFolders fromUserDirectories(std::optional<std::string_view> userDirs, const std::filesystem::path& home);

  friend bool operator==(const SaveFolders&, const SaveFolders&) = default;
};

}  // namespace pictrove
