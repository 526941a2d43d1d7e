#pragma once
// Where the application keeps its files, from the XDG base directories.
#include <filesystem>
#include <system_error>
#include <vector>

#include "Core/Base/Environment.h"
#include "Core/Settings/SaveFolders.h"

namespace pictrove {

struct AppPaths {
  std::filesystem::path home;
  std::filesystem::path settingsFile;   // $XDG_CONFIG_HOME/pictrove/defaults.json
  std::filesystem::path dataFolder;     // $XDG_DATA_HOME/Pictrove
  std::filesystem::path stateFolder;    // $XDG_STATE_HOME/pictrove
  std::filesystem::path cacheFolder;    // $XDG_CACHE_HOME/pictrove
  // Where captures go when no folder was chosen, from user-dirs.dirs.
  SaveFolders saveFolders;
  Environment environment;

  static AppPaths fromEnvironment(Environment environment);

  // $XDG_CONFIG_HOME/autostart, beside our own configuration folder.
  std::filesystem::path autostartFolder() const { return settingsFile.parent_path().parent_path() / "autostart"; }
  // Makes the settings', data, state and cache folders and the base folders
  // above them that are missing, each 0700, and closes ours to others: at
  // the start, before a library we load (the sound's cache) makes a base
  // folder open to everyone for files of its own.
  void makeOwnFolders() const;

  std::filesystem::path historyFile() const { return dataFolder / "History.json"; }
  std::filesystem::path historyFolder() const { return dataFolder / "History"; }
  std::filesystem::path searchIndexFile() const { return dataFolder / "SearchIndex.json"; }
  std::filesystem::path unsavedRecordingsFolder() const { return dataFolder / "Unsaved Recordings"; }
  // A folder per recording while it is made: private, and on disk rather
  // than in the memory-backed runtime folder, since recordings are large.
  std::filesystem::path recordingScratchFolder() const { return cacheFolder / "Pictrove Recordings"; }
  // Where a screenshot for the save folder is written first, on our own
  // disk, so that a save folder that stops answering holds up only the move
  // and what it held is found by the next start.
  std::filesystem::path savingFolder() const { return stateFolder / "Pictrove Saving"; }

  // The folders called "Pictrove Held" where captures wait that were not
  // saved, first choice first: in the state folder, which outlives the
  // session; then in the data folder and in the private temporary folder,
  // usually other file systems, for a capture the first can't take. None is
  // made here.
  std::vector<std::filesystem::path> holdingFolders() const;
  // Makes one of them (0700) and checks it.
  std::error_code makeHoldingFolder(const std::filesystem::path& folder) const;
  // Makes the saving folder (0700) and checks it.
  std::error_code makeSavingFolder() const;
  // Whether the file waits in one of them.
  bool isHeld(const std::filesystem::path& file) const;
};

}  // namespace pictrove
