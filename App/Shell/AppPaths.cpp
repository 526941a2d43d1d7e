/*
 * Works out from environment variables where the application keeps its files, and makes those
 * folders private when asked. `fromEnvironment` computes the paths and creates no folder itself;
 * the `make` methods do that later and hand back an error, except `makeOwnFolders`, which drops
 * it. The list from `holdingFolders` is what `isHeld` tests a file against.
 */
#include "App/Shell/AppPaths.h"

#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/SmallFile.h"
#include "Core/History/HistoryRetention.h"
#include "Platform/Linux/Files/PrivateFolder.h"

namespace pictrove {

namespace {
constexpr const char* holdingFolderName = "Pictrove Held";
}  // namespace

AppPaths AppPaths::fromEnvironment(Environment environment) {
  AppPaths paths;
  paths.environment = environment;
  paths.home = environment("HOME").value_or("/");
  // Relative values are ignored, as the base-directory rules ask.
  auto base = [&](const char* variable, const char* fallback) {
    // An unset, empty or relative value gives the fallback: with HOME=/home/a and no
    // XDG_CACHE_HOME, `cacheFolder` becomes /home/a/.cache/pictrove.
    if (auto value = environment(variable); value && value->starts_with('/')) return std::filesystem::path(*value);
    return paths.home / fallback;
  };
  paths.settingsFile = base("XDG_CONFIG_HOME", ".config") / "pictrove" / "defaults.json";
  paths.dataFolder = base("XDG_DATA_HOME", ".local/share") / "Pictrove";
  paths.stateFolder = base("XDG_STATE_HOME", ".local/state") / "pictrove";
  paths.cacheFolder = base("XDG_CACHE_HOME", ".cache") / "pictrove";
  std::optional<std::string> userDirs = SmallFile::read(base("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs", 64 * 1024);
  paths.saveFolders = SaveFolders::fromUserDirectories(userDirs, paths.home);
  return paths;
}

void AppPaths::makeOwnFolders() const {
  // What can't be made or closed here is met again, and told, where a file
  // of ours is written.
  for (const std::filesystem::path& folder : {settingsFile.parent_path(), dataFolder, stateFolder, cacheFolder})
    if (!folder.empty()) (void)PrivateDirectory::ensure(folder);
}

// Goes in the order state, data, temporary. A base that is empty or can't be located is left out,
// so the list may be empty.
std::vector<std::filesystem::path> AppPaths::holdingFolders() const {
  std::vector<std::filesystem::path> folders;
  if (!stateFolder.empty()) folders.push_back(stateFolder / holdingFolderName);
  if (!dataFolder.empty()) folders.push_back(dataFolder / holdingFolderName);
  if (environment)
    if (auto temporary = PrivateFolder::location(environment)) folders.push_back(*temporary / holdingFolderName);
  return folders;
}

std::error_code AppPaths::makeHoldingFolder(const std::filesystem::path& folder) const {
  // The state folder may also hold the agent link, which wants it private too;
  // the temporary one is private anyway.
  std::error_code error;
  // The parent tells which base to prepare. Any parent other than the state or data folder is
  // taken for the temporary one, so pass only folders from `holdingFolders`.
  if (folder.parent_path() == stateFolder) error = PrivateDirectory::ensure(stateFolder);
  else if (folder.parent_path() != dataFolder) PrivateFolder::root(environment, error);
  if (error) return error;
  return PrivateDirectory::ensure(folder);
}

std::error_code AppPaths::makeSavingFolder() const {
  if (stateFolder.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  // A failure here returns before the saving folder is touched.
  if (std::error_code error = PrivateDirectory::ensure(stateFolder)) return error;
  return PrivateDirectory::ensure(savingFolder());
}

// The list is built anew on each call; with no holding folders, nothing counts as held.
bool AppPaths::isHeld(const std::filesystem::path& file) const {
  for (const std::filesystem::path& folder : holdingFolders())
    if (HistoryRetention::isInside(file.string(), folder)) return true;
  return false;
}

}  // namespace pictrove
