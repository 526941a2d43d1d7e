#pragma once
// The desktop's named folders as user-dirs.dirs records them
// ($XDG_CONFIG_HOME/user-dirs.dirs, written by xdg-user-dirs-update): lines
// such as XDG_PICTURES_DIR="$HOME/Pictures". The file is read as text, never
// run.
#include <filesystem>
#include <optional>
#include <string_view>

namespace pictrove::UserDirectories {

// The folder the text names for `name` ("PICTURES", "VIDEOS"): "$HOME/…" or an
// absolute path, quoted or not, with the shell's backslash escapes; the last
// line for a name counts. Nothing when no line names it, or names a relative
// path.
std::optional<std::filesystem::path> named(std::string_view fileText, std::string_view name,
                                           const std::filesystem::path& home);

// As xdg-user-dir answers: the named folder, else home itself (home's
// "Desktop" for DESKTOP).
std::filesystem::path folder(std::string_view fileText, std::string_view name, const std::filesystem::path& home);

}  // namespace pictrove::UserDirectories
